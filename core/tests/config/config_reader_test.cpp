#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrune::config {
namespace {

// The Config that `[broker] base_url = "https://x"` reads as.
Config minimal() {
  Config config;
  config.broker.base_url = "https://x";
  return config;
}

struct ReadCase {
  const char* name;
  const char* toml;
  // For a file that reads: the changes from minimal(). For one that fails: nullptr.
  std::function<void(Config&)> change;
  // For a file that fails: a part of the description.
  const char* fault = nullptr;
};

const auto unchanged = [](Config&) {};

const ReadCase read_cases[] = {
    {"minimal file gives every default", "[broker]\nbase_url = \"https://x\"\n", unchanged},
    {"missing broker", "theme = \"dark\"\n", nullptr, "missing required key `broker`"},
    {"missing base_url", "[broker]\nbroker_type = \"dxtrade\"\n", nullptr, "broker: missing required key `base_url`"},
    {"missing base_url also for ibkr", "[broker]\nbroker_type = \"ibkr\"\ngateway_address = \"h:1\"\n", nullptr,
     "broker: missing required key `base_url`"},
    {"ibkr file",
     "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://x\"\ngateway_address = \"127.0.0.1:4002\"\n"
     "client_id = -1\n[account]\nid = \"U1\"\nallow_live = true\n",
     [](Config& c) {
       c.broker.broker_type = BrokerType::Ibkr;
       c.broker.gateway_address = "127.0.0.1:4002";
       c.broker.client_id = -1;
       c.account = {"U1", true};
     }},
    {"broker type is lower case only", "[broker]\nbroker_type = \"IBKR\"\nbase_url = \"https://x\"\n", nullptr,
     "broker.broker_type: unknown broker type \"IBKR\", expected \"dxtrade\" or \"ibkr\" (line 2, column 15)"},
    {"one-key inline table", "[broker]\nbroker_type = { ibkr = {} }\nbase_url = \"https://x\"\n",
     [](Config& c) { c.broker.broker_type = BrokerType::Ibkr; }},
    {"one-key table holding an empty array", "[broker]\nbroker_type = { dxtrade = [] }\nbase_url = \"https://x\"\n",
     unchanged},
    {"one-key standard table", "[broker]\nbase_url = \"https://x\"\n[broker.broker_type.ibkr]\n",
     [](Config& c) { c.broker.broker_type = BrokerType::Ibkr; }},
    {"broker type table without key", "[broker]\nbroker_type = {}\nbase_url = \"https://x\"\n", nullptr,
     "expected a table with exactly one key, \"dxtrade\" or \"ibkr\", found 0 keys"},
    {"broker type table with two keys",
     "[broker]\nbroker_type = { ibkr = {}, dxtrade = {} }\nbase_url = \"https://x\"\n", nullptr, "found 2 keys"},
    {"broker type table naming another broker", "[broker]\nbroker_type = { IBKR = {} }\nbase_url = \"https://x\"\n",
     nullptr, "unknown broker type \"IBKR\""},
    {"broker type table with a non-empty value",
     "[broker]\nbroker_type = { ibkr = { port = 1 } }\nbase_url = \"https://x\"\n", nullptr,
     "broker.broker_type.ibkr: expected an empty table or an empty array, found a table"},
    {"broker type of another kind", "[broker]\nbroker_type = 1\nbase_url = \"https://x\"\n", nullptr,
     "broker.broker_type: expected a string or a table, found an integer"},
    {"client_id beyond 32 bits", "[broker]\nbase_url = \"https://x\"\nclient_id = 2147483648\n", nullptr,
     "broker.client_id: 2147483648 is outside the signed 32-bit range (line 3, column 13)"},
    {"client_id as a float", "[broker]\nbase_url = \"https://x\"\nclient_id = 1.0\n", nullptr,
     "broker.client_id: expected an integer, found a float"},
    {"client_id at the low end", "[broker]\nbase_url = \"https://x\"\nclient_id = -2147483648\n",
     [](Config& c) { c.broker.client_id = -2147483648; }},
    {"refresh_ms negative", "[broker]\nbase_url = \"https://x\"\n[tui]\nrefresh_ms = -1\n", nullptr,
     "tui.refresh_ms: -1 is negative"},
    {"refresh_ms zero", "[broker]\nbase_url = \"https://x\"\n[tui]\nrefresh_ms = 0\ndebug_log = \"d.log\"\n",
     [](Config& c) {
       c.tui = {0, "d.log"};
     }},
    {"refresh_ms as text", "[broker]\nbase_url = \"https://x\"\n[tui]\nrefresh_ms = \"100\"\n", nullptr,
     "tui.refresh_ms: expected an integer, found a string"},
    {"integer quantity reads as a float",
     "hotkeys = [{ key = \"K\", action = \"limit_buy\", quantity = 3, price_offset = -2 }]\n"
     "[broker]\nbase_url = \"https://x\"\n",
     [](Config& c) {
       c.hotkeys = {{"K", "limit_buy", 3.0, -2.0}};
     }},
    {"quantity as text",
     "[broker]\nbase_url = \"https://x\"\n[[hotkeys]]\nkey = \"K\"\naction = \"a\"\nquantity = \"3\"\n", nullptr,
     "hotkeys[0].quantity: expected a number, found a string"},
    {"empty hotkeys are no hotkeys", "hotkeys = []\n[broker]\nbase_url = \"https://x\"\n",
     [](Config& c) { c.hotkeys.clear(); }},
    {"hotkey without action", "[broker]\nbase_url = \"https://x\"\n[[hotkeys]]\nkey = \"K\"\n", nullptr,
     "hotkeys[0]: missing required key `action`"},
    {"hotkeys as a table", "[broker]\nbase_url = \"https://x\"\n[hotkeys]\nkey = \"K\"\n", nullptr,
     "hotkeys: expected an array of tables, found a table"},
    {"hotkey element of another kind", "hotkeys = [1]\n[broker]\nbase_url = \"https://x\"\n", nullptr,
     "hotkeys[0]: expected a table, found an integer"},
    {"every table in array form",
     "broker = [\"ibkr\", \"https://x\", \"gw:1\", 7, \"u\", \"p\", \"ignored\"]\naccount = [\"A1\", true]\n"
     "tui = [250]\nhotkeys = [[\"Shift+A\", \"limit_buy\", 3, 0.5, \"ignored\"], [\"Shift+B\", \"close_half\"]]\n",
     [](Config& c) {
       c.broker = {BrokerType::Ibkr, "https://x", "gw:1", 7, "u", "p"};
       c.account = {"A1", true};
       c.tui = {250, std::nullopt};
       c.hotkeys = {{"Shift+A", "limit_buy", 3.0, 0.5}, {"Shift+B", "close_half", std::nullopt, std::nullopt}};
     }},
    {"broker array with a one-key table as its type", "broker = [{ ibkr = [] }, \"https://x\"]\n",
     [](Config& c) { c.broker.broker_type = BrokerType::Ibkr; }},
    {"broker array without base_url", "broker = [\"dxtrade\"]\n", nullptr, "broker: missing required key `base_url`"},
    {"empty broker array", "broker = []\n", nullptr, "broker: missing required key `base_url`"},
    {"hotkey array without action", "hotkeys = [[\"Shift+A\"]]\n[broker]\nbase_url = \"https://x\"\n", nullptr,
     "hotkeys[0]: missing required key `action`"},
    {"array form keeps value kinds", "broker = [\"dxtrade\", \"https://x\", 5]\n", nullptr,
     "broker.gateway_address: expected a string, found an integer"},
    {"empty account array keeps defaults", "account = []\n[broker]\nbase_url = \"https://x\"\n", unchanged},
    {"unknown keys and tables are skipped",
     "colour = \"red\"\n[broker]\nbase_url = \"https://x\"\nBase_url = 1\nextra = { a = 1 }\n"
     "[account]\nnickname = \"n\"\n[window]\nwidth = 3\n",
     unchanged},
    {"login and theme are read",
     "theme = \"metal\"\n[broker]\nbase_url = \"https://x\"\nusername = \"alice\"\npassword = \"\"\n",
     [](Config& c) {
       c.theme = "metal";
       c.broker.username = "alice";
       c.broker.password = "";
     }},
    {"duplicate key", "[broker]\nbase_url = \"https://x\"\nbase_url = \"https://y\"\n", nullptr, "(line 3, column"},
    {"duplicate table", "[broker]\nbase_url = \"https://x\"\n[broker]\n", nullptr, "(line 3, column"},
    {"allow_live as text", "[broker]\nbase_url = \"https://x\"\n[account]\nallow_live = \"yes\"\n", nullptr,
     "account.allow_live: expected a boolean, found a string"},
    {"account of another kind", "account = 5\n[broker]\nbase_url = \"https://x\"\n", nullptr,
     "account: expected a table, found an integer"},
    {"theme of another kind", "theme = 2024-01-01\n[broker]\nbase_url = \"https://x\"\n", nullptr,
     "theme: expected a string, found a date"},
    {"not TOML", "[broker\n", nullptr, "(line 1, column"},
    // Where the TOML library looks for whitespace, a non-ASCII code point must give a plain
    // error or be kept (its 3.3 release marks that lookup's fallback unreachable).
    {"non-ASCII where a value starts", "[broker]\nbase_url =\xd1\x86\"x\"\n", nullptr, "(line 2, column"},
    {"non-ASCII after a line-ending backslash",
     "theme = \"\"\"\\\n\xc2\xa7\"\"\"\n[broker]\nbase_url = \"https://x\"\n", [](Config& c) { c.theme = "\xc2\xa7"; }},
};

TEST(ConfigReader, ReadsByTheRulesOfEveryField) {
  for (const ReadCase& c : read_cases) {
    SCOPED_TRACE(c.name);
    auto read = parse_config(c.toml);
    if (c.fault != nullptr) {
      ASSERT_FALSE(read) << "read although it should fail";
      EXPECT_NE(read.error().find(c.fault), std::string::npos) << read.error();
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    Config expected = minimal();
    c.change(expected);
    EXPECT_EQ(*read, expected);
  }
}

// "a.a.a" for three parts; `separator` may carry spaces around the dot.
std::string dotted_key(std::size_t parts, std::string_view separator = ".") {
  std::string key = "a";
  for (std::size_t part = 1; part < parts; ++part) (key += separator) += "a";
  return key;
}

TEST(ConfigReader, RefusesKeysWithTooManyPartsBeforeParsing) {
  const std::string broker = "[broker]\nbase_url = \"https://x\"\n";
  const std::string dots(100, '.');
  const std::string too_deep = dotted_key(65);
  const struct {
    const char* name;
    std::string toml;
    const char* fault;  // nullptr: reads
  } cases[] = {
      {"table header of 64 parts", broker + "[" + dotted_key(64) + "]\n", nullptr},
      {"table header of 65 parts", broker + "[" + too_deep + "]\n",
       "a key has more than 64 dot-separated parts (line 3, column 129)"},
      {"array of tables header", broker + "[[" + too_deep + "]]\n", "(line 3, column 130)"},
      {"dotted key", too_deep + " = 1\n" + broker, "(line 1, column 128)"},
      {"spaces around the dots", "[ " + dotted_key(65, " . ") + " ]\n" + broker, "more than 64"},
      {"dotted key in an inline table", "x = { y = 1, " + too_deep + " = 1 }\n" + broker, "more than 64"},
      {"35,000 parts", "[" + dotted_key(35'000) + "]\n" + broker, "more than 64"},
      {"quoted key holding dots", "\"" + dots + "\" = 1\n" + broker, nullptr},
      {"64 parts, one quoted with dots", dotted_key(63) + ".'" + dots + "' = 1\n" + broker, nullptr},
      {"escaped quote in a quoted key", R"("a\")" + dots + "\" = 1\n" + broker, nullptr},
      {"dots in values and comments", "theme = \"" + dots + "\" # " + dots + "\nx = '" + dots + "'\n" + broker,
       nullptr},
      {"multi-line strings",
       "x = \"\"\"\n\"\"" + dots + R"(\""")" + "\n" + dots + "\"\"\"\"\"\ny = '''" + dots + "\n'''''\n" + broker,
       nullptr},
      // Each string or comment below ends where a careless scan would read on past the key.
      {"key after an escaped backslash", R"(x = { y = "a\\", )" + too_deep + " = 1 }\n" + broker, "more than 64"},
      {"key after a multi-line string", "x = \"\"\"a\"\"\"\"\n" + too_deep + " = 1\n" + broker, "more than 64"},
      {"key after a multi-line literal",
       R"(x = '''a\''')"
       "\n" +
           too_deep + " = 1\n" + broker,
       "more than 64"},
      {"key after a quote in a comment", "# it's\n" + too_deep + " = 1\n" + broker, "(line 2, column 128)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = parse_config(c.toml);
    if (c.fault == nullptr) {
      EXPECT_TRUE(read) << read.error();
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(c.fault), std::string::npos) << read.error();
  }
}

TEST(ConfigReader, DefaultsAreTheSixHotkeys) {
  const std::vector<HotkeyBinding> expected = {
      {"Shift+!", "limit_buy", 1.0, std::nullopt},
      {"Shift+@", "limit_buy", 2.0, std::nullopt},
      {"Alt+1", "limit_sell", 1.0, 0.05},
      {"Alt+2", "limit_sell", 2.0, 0.05},
      {"Shift+C", "close_half", std::nullopt, std::nullopt},
      {"Shift+X", "close_position", std::nullopt, std::nullopt},
  };
  const Config config = minimal();
  EXPECT_EQ(config.hotkeys, expected);
  EXPECT_EQ(config.broker.broker_type, BrokerType::Dxtrade);
  EXPECT_EQ(config.tui.refresh_ms, 100u);
  EXPECT_FALSE(config.account.allow_live);
}

}  // namespace
}  // namespace kestrune::config
