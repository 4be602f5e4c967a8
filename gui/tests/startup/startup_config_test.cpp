// The configuration a run starts with: a login found in the file moves to the credential
// store and out of the file only when both halves are there and the store takes them;
// in every case it leaves the Config, and a file that cannot be loaded is no error.
#include "startup/startup_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/config_file.h"
#include "memory_credential_backend.h"
#include "scoped_env.h"

namespace kestrune::startup {
namespace {

namespace fs = std::filesystem;
using config::CredentialError;
using config::CredentialErrorKind;
using config::MemoryCredentialBackend;

// Reads the whole file in binary mode, so line endings and invalid bytes come back unchanged for a
// byte-for-byte comparison; a missing file gives an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes in binary mode and truncates, replacing whatever the previous case left.
void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Builds a file with a comment, a top-level key, a broker table and an account table, so a rewrite
// can be checked for keeping everything around the login; login_lines go inside [broker] after
// base_url.
std::string config_text(std::string_view login_lines) {
  return "# my settings\ntheme = \"metal\"\n\n[broker]\nbase_url = \"https://dx.example.com\"\n" +
         std::string(login_lines) + "\n[account]\nid = \"ACC-7\"\n";
}

// Which store write, if any, a case makes fail.
enum class StoreFails { Never, OnUsername, OnPassword };

struct LoginCase {
  const char* name;
  const char* login_lines;
  StoreFails store_fails;
  bool moved;  // saved to the store and removed from the file
};

class StartupConfig : public ::testing::Test {
 protected:
  // The one file that every case of a test writes and then reads again.
  fs::path path() const { return m_folder.path() / "config.toml"; }

  config::TempFolder m_folder;
  // Shared by the cases of the second test, none of which may put anything in it.
  MemoryCredentialBackend m_store;
};

TEST_F(StartupConfig, LoginMovesOnlyWhenBothHalvesAreThereAndTheStoreTakesThem) {
  const LoginCase cases[] = {
      {"both", "username = \"trader\"\npassword = \"s3cret\"\n", StoreFails::Never, true},
      {"store unavailable", "username = \"trader\"\npassword = \"s3cret\"\n", StoreFails::OnUsername, false},
      {"password refused", "username = \"trader\"\npassword = \"s3cret\"\n", StoreFails::OnPassword, false},
      {"empty password", "username = \"trader\"\npassword = \"\"\n", StoreFails::Never, false},
      {"empty user name", "username = \"\"\npassword = \"s3cret\"\n", StoreFails::Never, false},
      {"user name only", "username = \"trader\"\n", StoreFails::Never, false},
      {"password only", "password = \"s3cret\"\n", StoreFails::Never, false},
      {"no login", "", StoreFails::Never, false},
  };
  for (const auto& test : cases) {
    // Each case gets its own store, so a secret saved in one case cannot show up in the next.
    MemoryCredentialBackend store;
    const CredentialError refused{CredentialErrorKind::NoStorageAccess, "no keyring"};
    // Failing the username entry stands for a store that cannot be reached; failing only the
    // password lets the username write go through first.
    if (test.store_fails == StoreFails::OnUsername) store.fail("kestrune", "username", refused);
    if (test.store_fails == StoreFails::OnPassword) store.fail("kestrune", "password", refused);
    const std::string original = config_text(test.login_lines);
    write_text(path(), original);

    const auto loaded = load_startup_config(path(), store);

    ASSERT_TRUE(loaded) << test.name;
    // Whether or not the login moved, the returned Config never carries the username or password,
    // while the other settings come through unchanged.
    EXPECT_EQ(loaded->broker.username, std::nullopt) << test.name;
    EXPECT_EQ(loaded->broker.password, std::nullopt) << test.name;
    EXPECT_EQ(loaded->broker.base_url, "https://dx.example.com") << test.name;
    EXPECT_EQ(loaded->account.id, "ACC-7") << test.name;
    EXPECT_EQ(loaded->theme, "metal") << test.name;
    const std::string after = read_text(path());
    if (test.moved) {
      using Entries = std::map<MemoryCredentialBackend::Entry, std::string>;
      // Both halves are saved under the service "kestrune", and the store holds nothing else.
      EXPECT_EQ(store.secrets(), (Entries{{{"kestrune", "username"}, "trader"}, {{"kestrune", "password"}, "s3cret"}}));
      EXPECT_EQ(after.find("username"), std::string::npos) << after;
      EXPECT_EQ(after.find("s3cret"), std::string::npos) << after;
      // The rewritten file holds everything else the file held.
      EXPECT_EQ(config::load_config_file(path()), *loaded) << test.name;
    } else {
      // When nothing moves, the file is not rewritten at all, so its comment and layout survive
      // too.
      EXPECT_EQ(after, original) << test.name << ": the file must stay byte for byte";
      // After a refused password the username may already be in the store, so only the other cases
      // that move nothing require the store to be empty.
      if (test.store_fails != StoreFails::OnPassword) {
        EXPECT_TRUE(store.secrets().empty()) << test.name;
      }
    }
  }
}

// Each case is a file the loader cannot use: it gives nullopt, prints nothing, puts nothing in the
// store, and leaves the file, or its absence, as it was.
TEST_F(StartupConfig, AFileThatCannotBeLoadedGivesNoConfigurationSilently) {
  const struct {
    const char* name;
    std::optional<std::string> contents;  // nothing: no file at all
  } cases[] = {
      {"missing", std::nullopt},
      {"not UTF-8", config_text("username = \"tr\xff\"\npassword = \"s3cret\"\n")},
      {"TOML syntax", "[broker\nbase_url = \"x\"\nusername = \"trader\"\npassword = \"s3cret\"\n"},
      {"no broker table", "theme = \"metal\"\n"},
      {"login in a file of the wrong form", "[broker]\nbase_url = 7\nusername = \"trader\"\npassword = \"s3cret\"\n"},
  };
  for (const auto& test : cases) {
    // Clears the previous case's file so the missing case really has none; removing a path that
    // does not exist is no error.
    fs::remove(path());
    if (test.contents) write_text(path(), *test.contents);

    ::testing::internal::CaptureStderr();
    const auto loaded = load_startup_config(path(), m_store);
    // Standard error is captured around this one call, so any text in it came from the loader.
    const std::string written = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(loaded, std::nullopt) << test.name;
    EXPECT_EQ(written, "") << test.name;
    EXPECT_TRUE(m_store.secrets().empty()) << test.name;
    // A file that existed stays byte for byte, and a missing one is not created.
    if (test.contents) {
      EXPECT_EQ(read_text(path()), *test.contents) << test.name;
    } else {
      EXPECT_FALSE(fs::exists(path())) << test.name;
    }
  }
}

}  // namespace
}  // namespace kestrune::startup
