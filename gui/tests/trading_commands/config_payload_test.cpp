// How save_config decodes its ConfigPayload: refusals name `config` and where in the text
// the fault is, and a refused call touches neither the credential store nor the file.
#include "settings/config_payload.h"

#include <gtest/gtest.h>

#include <string>

#include "model/text_reader.h"
#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using ConfigPayloadDecoding = SettingsFixture;

// One argument text that save_config must refuse, paired with the refusal reason and the marker
// text that fixes where the reported position falls.
struct RefusedCase {
  std::string args;
  std::string reason;
  // The error's position is just after the last occurrence of this text.
  std::string at;
};

TEST_F(ConfigPayloadDecoding, RefusesBeforeTheStoreIsTouched) {
  // Carries every required member except allow_live, so the refusal for the missing field points
  // at the opening brace of the config object.
  const std::string no_allow_live =
      R"("base_url":"https://demo.example","username":"alice","password":"s3cret","account_id":"")";
  const RefusedCase cases[] = {
      {config_argument(no_allow_live), "missing field `allow_live`", R"({"config":{)"},
      {config_argument(required_members + R"(,"username":"mallory")"), "duplicate field `username`", R"("username")"},
      {config_argument(R"("allow_live":true,)" + required_members), "duplicate field `allow_live`", R"("allow_live")"},
      {config_argument(required_members + R"(,"client_id":2147483648)"),
       "invalid value: integer `2147483648`, expected i32", "2147483648"},
      {config_argument(required_members + R"(,"client_id":-2147483649)"),
       "invalid value: integer `-2147483649`, expected i32", "-2147483649"},
      {config_argument(required_members + R"(,"client_id":7.0)"), "invalid type: floating point `7.0`, expected i32",
       "7.0"},
      {config_argument(required_members + R"(,"client_id":"7")"), "invalid type: string \"7\", expected i32", R"("7")"},
      {config_argument(R"("base_url":null,"username":"a","password":"p","account_id":"","allow_live":false)"),
       "invalid type: null, expected a string", "null"},
      {config_argument(required_members + R"(,"broker_type":null)"), "invalid type: null, expected a string", "null"},
      {config_argument(required_members + R"(,"gateway_address":null)"), "invalid type: null, expected a string",
       "null"},
      {config_argument(required_members + R"(,"theme":5)"), "invalid type: integer `5`, expected a string",
       R"("theme":5)"},
      {config_argument(R"("base_url":"u","username":"a","password":"p","account_id":"","allow_live":"true")"),
       "invalid type: string \"true\", expected a boolean", R"("true")"},
      {R"({"config":null})", "invalid type: null, expected struct ConfigPayload", "null"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.args);
    // The column is the 0-based index where the marker starts plus its length. For {"config":null}
    // the marker null starts at 10, giving column 14. That is the 1-based column of the marker's
    // last character.
    const std::string column = std::to_string(row.args.rfind(row.at) + row.at.size());
    EXPECT_EQ(reply_of("save_config", row.args), "error: Invalid argument \"config\" of command save_config: " +
                                                     row.reason + " at line 1 column " + column);
  }
  // With no config key at all, the refusal reads Missing argument and names no line or column,
  // unlike a config that is present but malformed.
  EXPECT_EQ(reply_of("save_config", "{}"), "error: Missing argument \"config\" of command save_config");

  // After every refusal above: no secret reached the credential store, no config file was written,
  // no configuration is held and no event was raised.
  EXPECT_TRUE(credentials.secrets().empty());
  EXPECT_FALSE(std::filesystem::exists(config_file()));
  EXPECT_EQ(held(), std::nullopt);
  EXPECT_TRUE(app->events().empty());
}

// Extra members to append to the required ones, with the broker type and client id expected in the
// held configuration once the save succeeds.
struct AcceptedCase {
  std::string members;
  config::BrokerType broker_type;
  std::optional<std::int32_t> client_id;
};

TEST_F(ConfigPayloadDecoding, AcceptsTheOptionalKeysAndTheFullClientIdRange) {
  using enum config::BrokerType;
  // Only the lowercase ibkr selects Ibkr. Both IBKR and the empty string fall back to Dxtrade, as
  // does an absent broker_type. The lowest i32 is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit in an int before it is negated.
  const AcceptedCase cases[] = {
      {required_members, Dxtrade, std::nullopt},
      {required_members + R"(,"broker_type":"IBKR")", Dxtrade, std::nullopt},
      {required_members + R"(,"broker_type":"")", Dxtrade, std::nullopt},
      {required_members + R"(,"broker_type":"ibkr","client_id":2147483647)", Ibkr, 2147483647},
      {required_members + R"(,"client_id":-2147483648)", Dxtrade, -2147483647 - 1},
      {required_members + R"(,"client_id":null,"theme":null)", Dxtrade, std::nullopt},
      // Keys it does not know are skipped, even given twice.
      {required_members + R"(,"extra":1,"extra":[2])", Dxtrade, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.members);
    // The reply null means the save was accepted, and held() then exposes the stored
    // configuration.
    ASSERT_EQ(reply_of("save_config", config_argument(row.members)), "null");
    ASSERT_TRUE(held());
    EXPECT_EQ(held()->broker.broker_type, row.broker_type);
    EXPECT_EQ(held()->broker.client_id, row.client_id);
  }
}

// Decodes directly with ConfigPayload::read, outside the command layer. The keys come in a
// different order from the struct, and the spaces inside password and the trailing one in base_url
// must survive decoding untouched.
TEST(ConfigPayload, ReadsTheKeysInAnyOrder) {
  const auto read = model::read_json_text<ConfigPayload>(
      R"({"theme":"metal","allow_live":true,"account_id":"ACC-1","client_id":3,"gateway_address":"127.0.0.1:4002",)"
      R"("password":" p w ","username":"alice","base_url":"https://demo.example ","broker_type":"ibkr"})",
      ConfigPayload::read);
  // On failure the decoder's own message is printed, so a broken key shows up in the test output.
  ASSERT_TRUE(read) << read.error().message;
  ConfigPayload expected;
  expected.broker_type = "ibkr";
  expected.base_url = "https://demo.example ";
  expected.username = "alice";
  expected.password = " p w ";
  expected.gateway_address = "127.0.0.1:4002";
  expected.client_id = 3;
  expected.account_id = "ACC-1";
  expected.allow_live = true;
  expected.theme = "metal";
  EXPECT_EQ(*read, expected);
}

}  // namespace
}  // namespace kestrune::settings
