// get_hotkeys: the held trading hotkeys in their order, reals in the JSON real form.
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kestrune::settings {
namespace {

using GetHotkeys = SettingsFixture;

// With no settings held the reply is an empty JSON array, not null.
TEST_F(GetHotkeys, WithoutSettingsIsEmpty) { EXPECT_EQ(reply_of("get_hotkeys"), "[]"); }

TEST_F(GetHotkeys, GivesTheHeldListInOrder) {
  config::Config held_settings;
  // Each entry is key, action, quantity, price_offset. The last entry shows both optional numbers
  // given as null.
  held_settings.hotkeys = {
      {"Shift+!", "limit_buy", 100.0, std::nullopt},
      {"Alt+1", "limit_sell", 2.5, 0.05},
      {"Ctrl+\"", "limit_buy", 1e16, -2.5e-7},
      {"Shift+X", "close_position", std::nullopt, std::nullopt},
  };
  hold(held_settings);
  // Whole reals keep a decimal point (100.0), very large or small ones take exponent form (1e+16,
  // -2.5e-7), and the quote inside Ctrl+" is escaped.
  EXPECT_EQ(reply_of("get_hotkeys"),
            R"([{"key":"Shift+!","action":"limit_buy","quantity":100.0,"price_offset":null},)"
            R"({"key":"Alt+1","action":"limit_sell","quantity":2.5,"price_offset":0.05},)"
            R"({"key":"Ctrl+\"","action":"limit_buy","quantity":1e+16,"price_offset":-2.5e-7},)"
            R"({"key":"Shift+X","action":"close_position","quantity":null,"price_offset":null}])");

  // Clearing the list and holding it again gives [] again.
  held_settings.hotkeys.clear();
  hold(held_settings);
  EXPECT_EQ(reply_of("get_hotkeys"), "[]");
}

}  // namespace
}  // namespace kestrune::settings
