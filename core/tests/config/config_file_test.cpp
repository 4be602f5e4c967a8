#include "config/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "config/config_location.h"
#include "scoped_env.h"

namespace kestrune::config {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<fs::path> folder_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The three variables the location is taken from, set for one scope.
struct Location {
  std::optional<std::string> appdata, xdg_config_home, home;
};

class ScopedLocation {
 public:
  explicit ScopedLocation(const Location& location)
      : m_appdata("APPDATA", location.appdata),
        m_xdg("XDG_CONFIG_HOME", location.xdg_config_home),
        m_home("HOME", location.home) {}

 private:
  ScopedEnv m_appdata, m_xdg, m_home;
};

TEST(ConfigLocation, FollowsTheFirstUsableVariable) {
  const struct {
    Location location;
    const char* expected;  // nullptr: no location
  } cases[] = {
      {{"/app", "/xdg", "/home/u"}, "/app/kestrune/config.toml"},
      {{"", "/xdg", "/home/u"}, "/xdg/kestrune/config.toml"},
      {{"\xff", std::nullopt, "/home/u"}, "/home/u/.config/kestrune/config.toml"},
      {{std::nullopt, "relative", "/home/u"}, "/home/u/.config/kestrune/config.toml"},
      {{std::nullopt, std::nullopt, "/home/u"}, "/home/u/.config/kestrune/config.toml"},
      {{std::nullopt, "", ""}, nullptr},
      {{std::nullopt, std::nullopt, std::nullopt}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected ? c.expected : "none");
    ScopedLocation location(c.location);
    auto path = config_path();
    auto orders = orders_db_path();
    if (c.expected == nullptr) {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().text(), "config error: Cannot determine APPDATA directory");
      EXPECT_FALSE(orders);
      continue;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(path->string(), c.expected);
    ASSERT_TRUE(orders);
    EXPECT_EQ(*orders, path->parent_path() / "orders.db");
  }
}

TEST(LoadConfig, FailuresNameThePathAndTheCause) {
  TempFolder folder;
  const fs::path missing = folder.path() / "missing.toml";
  const fs::path not_utf8 = folder.path() / "latin1.toml";
  write_text(not_utf8, "[broker]\nbase_url = \"caf\xe9\"\n");
  const fs::path not_toml = folder.path() / "broken.toml";
  write_text(not_toml, "[broker]\nbase_url = \n");
  const fs::path no_broker = folder.path() / "no-broker.toml";
  write_text(no_broker, "theme = \"metal\"\n");
  // Neither may block the start or fill memory: a FIFO without a writer, an endless device.
  const fs::path fifo = folder.path() / "fifo.toml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link_to_fifo = folder.path() / "link-to-fifo.toml";
  fs::create_symlink(fifo, link_to_fifo);
  const fs::path link_to_zero = folder.path() / "zero.toml";
  fs::create_symlink("/dev/zero", link_to_zero);
  // Sparse files, so the test writes next to nothing.
  const std::uintmax_t limit = 16 * 1024 * 1024;
  const fs::path at_limit = folder.path() / "at-limit.toml";
  write_text(at_limit, "");
  fs::resize_file(at_limit, limit);
  const fs::path over_limit = folder.path() / "over-limit.toml";
  write_text(over_limit, "");
  fs::resize_file(over_limit, limit + 1);

  const struct {
    fs::path path;
    std::string detail_start;
  } cases[] = {
      {missing, "Config file not found: " + missing.string() + ". Copy config.example.toml to " + missing.string()},
      {folder.path(), "Failed to read " + folder.path().string() + ": Is a directory"},
      {not_utf8, "Failed to read " + not_utf8.string() + ": the file is not valid UTF-8"},
      {not_toml, "Failed to parse " + not_toml.string() + ": "},
      {no_broker, "Failed to parse " + no_broker.string() + ": missing required key `broker`"},
      {fifo, "Failed to read " + fifo.string() + ": not a regular file"},
      {link_to_fifo, "Failed to read " + link_to_fifo.string() + ": not a regular file"},
      {link_to_zero, "Failed to read " + link_to_zero.string() + ": not a regular file"},
      {at_limit, "Failed to parse " + at_limit.string() + ": "},
      {over_limit, "Failed to read " + over_limit.string() + ": the file is larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail_start);
    auto loaded = load_config_file(c.path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), broker::BrokerError::Kind::Config);
    EXPECT_EQ(loaded.error().detail().substr(0, c.detail_start.size()), c.detail_start) << loaded.error().detail();
  }
}

TEST(LoadConfig, ReadsTheFileAtTheConfigLocation) {
  TempFolder folder;
  fs::create_directories(folder.path() / "kestrune");
  write_text(folder.path() / "kestrune" / "config.toml", "[broker]\nbase_url = \"https://x\"\n");
  ScopedLocation location({folder.path().string(), std::nullopt, std::nullopt});
  auto loaded = load_config();
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->broker.base_url, "https://x");

  ScopedLocation nowhere({});
  ASSERT_FALSE(load_config());
  EXPECT_EQ(load_config().error().detail(), "Cannot determine APPDATA directory");
}

TEST(LoadConfig, ExampleFileLoads) {
  auto loaded = load_config_file(fs::path(KESTRUNE_SOURCE_DIR) / "config.example.toml");
  ASSERT_TRUE(loaded) << loaded.error().text();
  Config expected;
  expected.broker.base_url = "https://dxtrade.example.com";
  EXPECT_EQ(*loaded, expected);
}

const char* const default_config_text = R"([broker]
broker_type = "dxtrade"
base_url = ""

[account]
allow_live = false

[tui]
refresh_ms = 100

[[hotkeys]]
key = "Shift+!"
action = "limit_buy"
quantity = 1.0

[[hotkeys]]
key = "Shift+@"
action = "limit_buy"
quantity = 2.0

[[hotkeys]]
key = "Alt+1"
action = "limit_sell"
quantity = 1.0
price_offset = 0.05

[[hotkeys]]
key = "Alt+2"
action = "limit_sell"
quantity = 2.0
price_offset = 0.05

[[hotkeys]]
key = "Shift+C"
action = "close_half"

[[hotkeys]]
key = "Shift+X"
action = "close_position"
)";

Config without_hotkeys_with_theme() {
  Config config;
  config.broker = {BrokerType::Ibkr, "https://x", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  config.account.allow_live = true;
  config.hotkeys.clear();
  config.theme = "metal";
  return config;
}

const char* const without_hotkeys_with_theme_text = R"(hotkeys = []
theme = "metal"

[broker]
broker_type = "ibkr"
base_url = "https://x"

[account]
allow_live = true

[tui]
refresh_ms = 100
)";

// Every optional field set, a login that must not be written, and texts that need escapes.
Config everything_set() {
  Config config;
  config.broker = {BrokerType::Ibkr, "https://x/\"q\"\\", "127.0.0.1:4002", -5, "alice", "s3cret"};
  config.account = {"\xc3\xa9\n\x01\x7f\xff", false};
  config.tui = {250, "C:\\logs\\k.log"};
  config.hotkeys = {{"Shift+\t", "limit_buy", 1e16, 2.5e-7}, {"Alt+3", "limit_sell", 0.1 + 0.2, std::nullopt}};
  return config;
}

const char* const everything_set_text = R"([broker]
broker_type = "ibkr"
base_url = "https://x/\"q\"\\"
gateway_address = "127.0.0.1:4002"
client_id = -5

[account]
id = "é\n\u0001\u007F�"
allow_live = false

[tui]
refresh_ms = 250
debug_log = "C:\\logs\\k.log"

[[hotkeys]]
key = "Shift+\t"
action = "limit_buy"
quantity = 10000000000000000.0
price_offset = 0.00000025

[[hotkeys]]
key = "Alt+3"
action = "limit_sell"
quantity = 0.30000000000000004
)";

TEST(WriteConfig, WritesKeysInDeclaredOrderWithoutTheLogin) {
  const struct {
    const char* name;
    Config config;
    const char* text;
  } cases[] = {
      {"default", Config{}, default_config_text},
      {"no hotkeys, a theme", without_hotkeys_with_theme(), without_hotkeys_with_theme_text},
      {"everything set", everything_set(), everything_set_text},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / "config.toml";
    ASSERT_TRUE(write_config(c.config, path));
    const std::string written = read_text(path);
    EXPECT_EQ(written, c.text);
    EXPECT_EQ(written.find("alice"), std::string::npos);
    EXPECT_EQ(written.find("s3cret"), std::string::npos);
  }
}

TEST(WriteConfig, WrittenFileReadsBackEqualWithoutTheLogin) {
  TempFolder folder;
  const fs::path path = folder.path() / "config.toml";
  Config config = everything_set();
  config.account.id = "plain \u00e9 \"quoted\" \\ tab\t";
  config.theme = "dark";
  for (const Config& original : {config, without_hotkeys_with_theme(), Config{}}) {
    ASSERT_TRUE(write_config(original, path));
    auto loaded = load_config_file(path);
    ASSERT_TRUE(loaded) << loaded.error().text();
    Config expected = original;
    expected.broker.username.reset();
    expected.broker.password.reset();
    EXPECT_EQ(*loaded, expected);
  }
}

// Every float must come back equal, however large or small: a file that no longer reads
// loses the whole configuration at the next start.
TEST(WriteConfig, FloatsReadBackEqual) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* written;
  } cases[] = {
      {1e126, "1e126"},
      {1e-300, "1e-300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1.7976931348623157e308, "-1.7976931348623157e308"},
      {0.1, "0.1"},
      {100.0, "100.0"},
      {0.05, "0.05"},
      {-0.0, "-0.0"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  TempFolder folder;
  const fs::path path = folder.path() / "config.toml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Config config;
    config.hotkeys = {{"K", "limit_buy", c.value, c.value}};
    ASSERT_TRUE(write_config(config, path));
    EXPECT_NE(read_text(path).find(std::string("\nquantity = ") + c.written + "\n"), std::string::npos);
    auto loaded = load_config_file(path);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(*loaded, config);
    EXPECT_EQ(std::signbit(*loaded->hotkeys[0].quantity), std::signbit(c.value));
  }
  Config not_a_number;
  not_a_number.hotkeys = {{"K", "limit_buy", std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
  ASSERT_TRUE(write_config(not_a_number, path));
  auto loaded = load_config_file(path);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_TRUE(std::isnan(*loaded->hotkeys[0].quantity));
}

TEST(WriteConfig, CreatesMissingFoldersAtTheGivenOrTheConfigPath) {
  TempFolder folder;
  const fs::path nested = folder.path() / "a" / "b" / "settings.toml";
  ASSERT_TRUE(write_config(Config{}, nested));
  EXPECT_EQ(read_text(nested), default_config_text);

  ScopedLocation location({(folder.path() / "appdata").string(), std::nullopt, std::nullopt});
  ASSERT_TRUE(write_config(Config{}));
  EXPECT_EQ(read_text(folder.path() / "appdata" / "kestrune" / "config.toml"), default_config_text);
}

TEST(WriteConfig, FoldersItCreatesAreTheOwnersAloneAndOthersKeepTheirModes) {
  // The usual umask, which leaves new folders readable by everyone unless the program says
  // otherwise.
  ScopedUmask usual(022);
  TempFolder folder;
  ASSERT_TRUE(write_config(Config{}, folder.path() / "a" / "b" / "config.toml"));
  EXPECT_EQ(file_mode(folder.path() / "a"), 0700);
  EXPECT_EQ(file_mode(folder.path() / "a" / "b"), 0700);

  const fs::path shared = folder.path() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 0750);
  ASSERT_TRUE(write_config(Config{}, shared / "config.toml"));
  EXPECT_EQ(file_mode(shared), 0750);
}

TEST(WriteConfig, FailsBeforeTouchingTheDisk) {
  TempFolder folder;
  {
    ScopedLocation nowhere({});
    auto written = write_config(Config{});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "config error: Cannot determine APPDATA directory");
  }
  Config too_slow;
  too_slow.tui.refresh_ms = 18446744073709551615u;
  auto written = write_config(too_slow, folder.path() / "new" / "config.toml");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().detail(),
            "Failed to serialize config: refresh_ms 18446744073709551615 is larger than the largest TOML integer "
            "9223372036854775807");
  EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(WriteConfig, FolderThatCannotBeCreated) {
  TempFolder folder;
  write_text(folder.path() / "file", "x");
  const fs::path path = folder.path() / "file" / "sub" / "config.toml";
  auto written = write_config(Config{}, path);
  ASSERT_FALSE(written);
  EXPECT_EQ(
      written.error().detail().rfind("Failed to create config directory " + path.parent_path().string() + ": ", 0), 0u)
      << written.error().detail();
}

// Run in a child process: the limit holds for the whole process.
[[noreturn]] void write_with_file_size_limit(const fs::path& path, rlim_t limit_bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{limit_bytes, limit_bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  auto written = write_config(Config{}, path);
  std::fprintf(stderr, "%s\n", written ? "written" : written.error().detail().c_str());
  std::exit(0);
}

// The write fails in the middle of the new text: the file size limit (larger than the
// child's message, which goes to a file too) stops it. The old file must stay whole and no
// temporary file may be left.
TEST(WriteConfig, FailedWriteLeavesTheOldFileWhole) {
  // The child is forked, so it writes to this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder folder;
  const fs::path path = folder.path() / "config.toml";
  const std::string old_text = "[broker]\nbase_url = \"https://old\"\n";
  write_text(path, old_text);

  EXPECT_EXIT(write_with_file_size_limit(path, 256), ::testing::ExitedWithCode(0),
              "Failed to write " + path.string() + ": File too large");
  EXPECT_EQ(read_text(path), old_text);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<fs::path>{"config.toml"});

  // A folder in the file's place: the rename fails, and again nothing is left behind.
  const fs::path taken = folder.path() / "taken.toml";
  fs::create_directory(taken);
  auto written = write_config(Config{}, taken);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().detail().rfind("Failed to write " + taken.string() + ": ", 0), 0u);
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<fs::path>{"config.toml", "taken.toml"}));
}

TEST(WriteConfig, ConcurrentWritesEachLeaveAWholeFile) {
  TempFolder folder;
  const fs::path path = folder.path() / "config.toml";
  std::vector<std::jthread> writers;
  for (int writer = 0; writer < 4; ++writer) {
    writers.emplace_back([&path, writer] {
      Config config;
      config.theme = "theme-" + std::to_string(writer);
      for (int round = 0; round < 25; ++round) EXPECT_TRUE(write_config(config, path));
    });
  }
  writers.clear();
  auto loaded = load_config_file(path);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->theme->rfind("theme-", 0), 0u);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<fs::path>{"config.toml"});
}

}  // namespace
}  // namespace kestrune::config
