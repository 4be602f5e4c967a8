// get_config: the held settings and the stored login as the page's dialog receives them.
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using GetConfig = SettingsFixture;
using config::CredentialError;
using config::CredentialErrorKind;

// The reply when no settings are held and no whole login can be read. Broker type is dxtrade, the
// strings are empty, client_id and theme are null and allow_live is false. The key order is fixed
// too, since replies are compared as exact strings.
const std::string defaults_without_login =
    R"({"broker_type":"dxtrade","base_url":"","username":"","password":"","gateway_address":"","client_id":null,)"
    R"("account_id":"","allow_live":false,"theme":null})";

// Stores both halves of a login under the service "kestrune". A failing ASSERT here returns only
// from this helper, not from the calling test.
void store_login(config::MemoryCredentialBackend& store, const std::string& username, const std::string& password) {
  ASSERT_TRUE(store.store_secret("kestrune", "username", username));
  ASSERT_TRUE(store.store_secret("kestrune", "password", password));
}

TEST_F(GetConfig, WithoutSettingsGivesTheDefaultsAndTheStoredLogin) {
  // Nothing stored yet, so the login fields are empty like every other string.
  EXPECT_EQ(reply_of("get_config"), defaults_without_login);

  // The password holds a quote and a backslash, so the reply must show them JSON-escaped as \" and
  // \\.
  store_login(credentials, "alice", "p\"w\\");
  EXPECT_EQ(reply_of("get_config"),
            R"({"broker_type":"dxtrade","base_url":"","username":"alice","password":"p\"w\\","gateway_address":"",)"
            R"("client_id":null,"account_id":"","allow_live":false,"theme":null})");
}

TEST_F(GetConfig, GivesEveryHeldSetting) {
  config::Config held_settings;
  held_settings.broker.broker_type = config::BrokerType::Ibkr;
  held_settings.broker.base_url = "https://demo.example";
  held_settings.broker.gateway_address = "127.0.0.1:4002";
  // A negative client_id is given back unchanged as -5.
  held_settings.broker.client_id = -5;
  held_settings.account.id = "U1234567";
  held_settings.account.allow_live = true;
  held_settings.theme = "metal";
  hold(held_settings);
  store_login(credentials, "alice", "s3cret");
  EXPECT_EQ(reply_of("get_config"),
            R"({"broker_type":"ibkr","base_url":"https://demo.example","username":"alice","password":"s3cret",)"
            R"("gateway_address":"127.0.0.1:4002","client_id":-5,"account_id":"U1234567","allow_live":true,)"
            R"("theme":"metal"})");

  // Holding fresh settings returns every broker and account field to its default, while the login,
  // read from the store, is still given.
  hold(config::Config{});
  EXPECT_EQ(reply_of("get_config"),
            R"({"broker_type":"dxtrade","base_url":"","username":"alice","password":"s3cret","gateway_address":"",)"
            R"("client_id":null,"account_id":"","allow_live":false,"theme":null})");
}

// Half a login is no login: the dialog then asks for both.
TEST_F(GetConfig, ALoginTheStoreCannotGiveWholeIsEmpty) {
  // Only the user name is stored, and the reply gives neither half.
  ASSERT_TRUE(credentials.store_secret("kestrune", "username", "alice"));
  EXPECT_EQ(reply_of("get_config"), defaults_without_login);

  store_login(credentials, "alice", "s3cret");
  // fail makes the store report this error for the password. Even with both halves stored, an
  // unreadable password empties the whole login.
  credentials.fail("kestrune", "password", CredentialError{CredentialErrorKind::Other, "store failed"});
  EXPECT_EQ(reply_of("get_config"), defaults_without_login);

  // A NoStorageAccess error on the user name gives the same empty login as any other error.
  credentials.fail("kestrune", "username", CredentialError{CredentialErrorKind::NoStorageAccess, "no store"});
  EXPECT_EQ(reply_of("get_config"), defaults_without_login);
}

}  // namespace
}  // namespace kestrune::settings
