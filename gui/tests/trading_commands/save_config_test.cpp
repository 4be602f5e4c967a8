// save_config against the in-memory credential store: how the new settings are built, and
// what each failure leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fake_app.h"
#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using SaveConfig = SettingsFixture;
using config::CredentialError;
using config::CredentialErrorKind;

// The single event a successful save emits, with a null payload.
const app::EmittedEvent hotkeys_updated{"hotkeys-updated", "null"};

// Every section is set and differs from the payloads used below, so each field the save keeps or
// resets shows in the comparison.
config::Config settings_with_everything() {
  config::Config settings;
  settings.broker.broker_type = config::BrokerType::Ibkr;
  settings.broker.base_url = "https://old.example";
  settings.broker.gateway_address = "127.0.0.1:4002";
  settings.broker.client_id = 9;
  settings.account = {.id = "OLD-1", .allow_live = true};
  settings.tui = {.refresh_ms = 250, .debug_log = "/tmp/kestrune-debug.log"};
  settings.hotkeys = {{"F1", "limit_buy", 100.0, std::nullopt}};
  settings.theme = "metal";
  return settings;
}

TEST_F(SaveConfig, KeepsTheHeldHotkeysAndThemeAndResetsTheRest) {
  hold(settings_with_everything());
  // The payload carries a base_url padded with spaces and the theme "neon".
  const std::string args =
      config_argument(R"("broker_type":"dxtrade","base_url":" https://new.example ","username":"bob","password":"pw",)"
                      R"("gateway_address":"","client_id":null,"account_id":"","allow_live":false,"theme":"neon")");
  ASSERT_EQ(reply_of("save_config", args), "null");

  // Apart from base_url and the kept hotkeys and theme, everything returns to its default, tui
  // included. The login is not held in the settings.
  config::Config expected;
  expected.broker.base_url = " https://new.example ";  // as received, not trimmed
  expected.hotkeys = {{"F1", "limit_buy", 100.0, std::nullopt}};
  expected.theme = "metal";  // the payload's theme is not used
  EXPECT_EQ(held(), expected);
  // The file, loaded back as at start-up, equals the held settings.
  EXPECT_EQ(config_on_disk(), expected);
  EXPECT_EQ(app->events(), std::vector<app::EmittedEvent>{hotkeys_updated});
}

// With nothing held, the new settings get an empty hotkey list and no theme, even though the
// payload names "neon".
TEST_F(SaveConfig, WithoutSettingsHoldsOnesWithoutHotkeysOrTheme) {
  const std::string args = config_argument(
      R"("broker_type":"ibkr","base_url":"","username":"","password":"","gateway_address":"127.0.0.1:7497",)"
      R"("client_id":12,"account_id":"U7","allow_live":true,"theme":"neon")");
  ASSERT_EQ(reply_of("save_config", args), "null");

  config::Config expected;
  expected.broker = {.broker_type = config::BrokerType::Ibkr,
                     .base_url = "",
                     .gateway_address = "127.0.0.1:7497",
                     .client_id = 12,
                     .username = std::nullopt,
                     .password = std::nullopt};
  expected.account = {.id = "U7", .allow_live = true};
  expected.hotkeys = {};
  EXPECT_EQ(held(), expected);
  EXPECT_EQ(config_on_disk(), expected);
  EXPECT_EQ(reply_of("get_hotkeys"), "[]");
  EXPECT_EQ(app->events(), std::vector<app::EmittedEvent>{hotkeys_updated});
  // An empty login is stored as it is.
  EXPECT_EQ(credentials.secrets(), (std::map<config::MemoryCredentialBackend::Entry, std::string>{
                                       {{"kestrune", "password"}, ""}, {{"kestrune", "username"}, ""}}));
}

TEST_F(SaveConfig, AStoreFailureChangesNothingElse) {
  hold(settings_with_everything());
  credentials.fail("kestrune", "password", CredentialError{CredentialErrorKind::Other, "store refused"});
  // The password write fails, and the error nests the store's text under two prefixes.
  EXPECT_EQ(reply_of("save_config", config_argument(required_members)),
            "error: Failed to save credentials: config error: Failed to save password to keyring: store refused");
  // The user name went first and stays.
  EXPECT_EQ(credentials.secrets(),
            (std::map<config::MemoryCredentialBackend::Entry, std::string>{{{"kestrune", "username"}, "alice"}}));
  // The held settings, the file and the events are left untouched, because the save stops at the
  // failed password.
  EXPECT_EQ(held(), settings_with_everything());
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_TRUE(app->events().empty());
}

TEST_F(SaveConfig, AFailedWriteKeepsTheHeldSettingsButNotTheLogin) {
  hold(settings_with_everything());
  block_config_file();
  // The credentials are saved before the file is written, so the new password stays stored even
  // though the write fails.
  const std::string reply = reply_of("save_config", config_argument(required_members));
  // Only the prefix is compared, because the operating system's error text follows it.
  EXPECT_TRUE(
      reply.starts_with("error: Failed to save config: config error: Failed to write " + config_file().string() + ": "))
      << reply;
  // The held settings are not replaced and no event is sent when the file write fails.
  EXPECT_EQ(held(), settings_with_everything());
  EXPECT_EQ(credentials.secrets().at({"kestrune", "password"}), "s3cret");
  EXPECT_TRUE(app->events().empty());
}

}  // namespace
}  // namespace kestrune::settings
