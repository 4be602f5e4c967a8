/*
 * Tests that default routes and user settings decode as sorted text maps, either from an object
 * holding the map or from a one-element list of it. A value of another kind, a missing member or a
 * surplus element leaves the message Unknown with its body.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using nlohmann::json;
using testing::decode;

TEST(RoutesAndSettings, MapsAsSentInBothForms) {
  // The extra member "other" is ignored, keys come out sorted so OPTION precedes STOCK, and an
  // account with no routes is kept as an empty map.
  EXPECT_EQ(decode("ZIVO_DEFAULT_BROKERAGE_ROUTING",
                   R"({"defaultRoutes":{"A1":{"STOCK":"SMART","OPTION":"OPT"},"B2":{}},"other":[1]})"),
            WsMessage(message::DefaultRoutes{{{"A1", {{"OPTION", "OPT"}, {"STOCK", "SMART"}}}, {"B2", {}}}}));
  EXPECT_EQ(decode("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{}})"), WsMessage(message::DefaultRoutes{}));
  // In array form, the map is the single element.
  EXPECT_EQ(decode("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"([{"A1":{"STOCK":"X"}}])"),
            WsMessage(message::DefaultRoutes{{{"A1", {{"STOCK", "X"}}}}}));

  EXPECT_EQ(decode("USER_SETTINGS", R"({"settings":{"theme":"dark","size":"12"}})"),
            WsMessage(message::UserSettings{{{"size", "12"}, {"theme", "dark"}}}));
  EXPECT_EQ(decode("USER_SETTINGS", R"([{"theme":"dark"}])"), WsMessage(message::UserSettings{{{"theme", "dark"}}}));
  EXPECT_EQ(decode("USER_SETTINGS", R"({"settings":{}})"), WsMessage(message::UserSettings{}));
}

// One value of another kind loses every route or setting of the message.
TEST(RoutesAndSettings, OneBadValueMakesTheMessageUnknown) {
  // These fail: an object without its member, an empty list, null, a number or null among the
  // values, a list where a map belongs, and a second list element.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", "{}"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", "[]"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", "null"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":null})"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{"A1":{"STOCK":"X"},"B2":{"STOCK":1}}})"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{"A1":"X"}})"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", R"([{},"surplus"])"},
      {"USER_SETTINGS", "{}"},
      {"USER_SETTINGS", "[]"},
      {"USER_SETTINGS", R"({"settings":{"theme":"dark","size":12}})"},
      {"USER_SETTINGS", R"({"settings":{"theme":null}})"},
      {"USER_SETTINGS", R"({"settings":["dark"]})"},
  };
  for (const auto& [type, body] : cases) {
    EXPECT_EQ(decode(type, body), WsMessage(message::Unknown{type, json::parse(body)})) << type << " " << body;
  }
}

}  // namespace
}  // namespace kestrune::dxtrade::push
