// The settings dialog's round trip through the real credential store and the real file.
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using SettingsThroughKeyring = KeyringSettingsFixture;

// A password with a quotation mark, a reverse solidus, spaces and a non-ASCII letter, as
// JSON text: the page sends it so, and get_config must give it back so.
const std::string password_json = R"(" Zq\"9 \\ wörd ")";

TEST_F(SettingsThroughKeyring, SavedSettingsReadBackWithTheLoginOutOfTheFile) {
  const std::string args = config_argument(
      R"("broker_type":"ibkr","base_url":"https://demo.example","username":"alice.trader","password":)" +
      password_json +
      R"(,"gateway_address":"127.0.0.1:4002","client_id":-2147483648,"account_id":"U1234567","allow_live":true)");
  ASSERT_EQ(reply_of("save_config", args), "null");
  EXPECT_EQ(app->events(), (std::vector<app::EmittedEvent>{{"hotkeys-updated", "null"}}));

  EXPECT_EQ(reply_of("get_config"),
            R"({"broker_type":"ibkr","base_url":"https://demo.example","username":"alice.trader","password":)" +
                password_json +
                R"(,"gateway_address":"127.0.0.1:4002","client_id":-2147483648,"account_id":"U1234567",)"
                R"("allow_live":true,"theme":null})");

  // The file holds the settings start-up will load, and never the login.
  const auto on_disk = config_on_disk();
  ASSERT_TRUE(on_disk) << on_disk.error().text();
  EXPECT_EQ(*on_disk, held());
  const std::string file_text = config_file_text();
  EXPECT_EQ(file_text.find("alice.trader"), std::string::npos) << file_text;
  EXPECT_EQ(file_text.find("Zq"), std::string::npos) << file_text;
}

TEST_F(SettingsThroughKeyring, AnEmptyLoginIsStoredAndReadBackEmpty) {
  ASSERT_EQ(reply_of("save_config", config_argument(required_members)), "null");
  ASSERT_EQ(
      reply_of("save_config",
               config_argument(R"("base_url":"","username":"","password":"","account_id":"","allow_live":false)")),
      "null");
  EXPECT_EQ(reply_of("get_config"),
            (R"({"broker_type":"dxtrade","base_url":"","username":"","password":"","gateway_address":"",)"
             R"("client_id":null,"account_id":"","allow_live":false,"theme":null})"));
}

}  // namespace
}  // namespace kestrune::settings
