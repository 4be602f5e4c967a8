// The window stays on the app origin: navigation elsewhere and new windows are refused,
// navigation within the origin works, and a reply meant for an earlier page is harmless.
#include <gtest/gtest.h>

#include <optional>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

TEST(Navigation, OtherOriginsAndNewWindowsAreRefused) {
  ShellHarness harness(ShellHarness::test_context("navigation.html"));
  std::optional<Reply> held;
  harness.on("hold", [&](const json&, Reply reply) { held.emplace(std::move(reply)); });
  harness.on("release_held", [&](const json&, Reply reply) {
    if (held) held->resolve("\"stale\"");
    reply.resolve("\"fresh\"");
  });
  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  EXPECT_EQ(harness.report("after_attempts"),
            (json{{"href", "kestrune://localhost/navigation.html"}, {"marker", "navigation.html"}, {"opened", false}}));
  EXPECT_EQ(harness.report("second_page"),
            (json{{"href", "kestrune://localhost/second.html"}, {"result", {{"ok", true}, {"value", "fresh"}}}}));
}

}  // namespace
}  // namespace kestrune::shell::testing
