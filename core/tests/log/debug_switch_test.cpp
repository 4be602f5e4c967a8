#include "log/debug_switch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrune::log {
namespace {

TEST(DebugSwitch, RuleForValues) {
  EXPECT_FALSE(debug_switch_from_value(std::nullopt));
  EXPECT_TRUE(debug_switch_from_value(""));
  EXPECT_TRUE(debug_switch_from_value("1"));
  EXPECT_TRUE(debug_switch_from_value("0"));
  EXPECT_TRUE(debug_switch_from_value("é"));
  EXPECT_FALSE(debug_switch_from_value("\xff"));
}

// The switch is cached per process, so each case runs in a child process of its own.
void expect_switch_in_child(const char* value, bool expected) {
  EXPECT_EXIT(
      {
        if (value) {
          setenv("KESTRUNE_DEBUG", value, 1);
        } else {
          unsetenv("KESTRUNE_DEBUG");
        }
        const bool first = debug_enabled();
        // Later changes of the variable are ignored.
        if (value) {
          unsetenv("KESTRUNE_DEBUG");
        } else {
          setenv("KESTRUNE_DEBUG", "1", 1);
        }
        std::exit(first == expected && debug_enabled() == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << (value ? value : "(unset)");
}

TEST(DebugSwitch, ReadOnceFromTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  expect_switch_in_child(nullptr, false);
  expect_switch_in_child("", true);
  expect_switch_in_child("1", true);
  expect_switch_in_child("\xff\xfe", false);
}

}  // namespace
}  // namespace kestrune::log
