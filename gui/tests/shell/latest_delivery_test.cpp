// A page slower than the values it shows: what the shell sends with emit_latest waits for
// the page at most once, the next event of its name taking its place, while every other
// event and reply reaches the page, in the order sent.
#include <gtest/gtest.h>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

std::string numbered(int n) { return json{{"n", n}}.dump(); }

TEST(LatestDelivery, AWaitingValueIsReplacedByNewerOnesWhileEverythingElseKeepsItsPlace) {
  ShellHarness harness(ShellHarness::test_context("latest.html"));
  // The whole burst is sent on the main thread, so nothing of it reaches the page before
  // the last one was sent: the page is as far behind as it can be.
  harness.on("burst", [&](const json&, Reply reply) {
    Shell& shell = harness.shell();
    shell.emit_latest("state-update", numbered(1));
    shell.emit_latest("state-update", numbered(2));
    shell.emit_latest("state-update", numbered(3));
    // States the page must see, like those after an order report: the first takes the
    // place of the quotes' state waiting before it, and neither is ever replaced.
    shell.emit("state-update", numbered(4));
    shell.emit("state-update", numbered(5));
    shell.emit_latest("state-update", numbered(6));
    shell.emit_latest("state-update", numbered(7));
    shell.emit("connection-status", numbered(8));
    shell.emit_latest("state-update", numbered(9));
    reply.resolve("null");
  });
  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  EXPECT_EQ(harness.report("received"), json::parse(R"([["state-update", 4], ["state-update", 5], ["state-update", 7],
                                                         ["connection-status", 8], ["state-update", 9],
                                                         ["reply", null]])"));
}

}  // namespace
}  // namespace kestrune::shell::testing
