// A page slower than the values it shows: of what the shell sends with emit_latest at most
// one of a slot waits for the page, a newer one dropping it and going behind everything sent
// since, while every other event and reply reaches the page in the order sent.
#include <gtest/gtest.h>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

std::string numbered(int n) { return json{{"n", n}}.dump(); }

Shell::TakePayload giving(int n) {
  return [n] { return std::optional<std::string>(numbered(n)); };
}

TEST(LatestDelivery, AWaitingValueGivesWayToANewerOneBehindWhatWasSentSince) {
  ShellHarness harness(ShellHarness::test_context("latest.html"));
  // The whole burst is sent on the main thread, so nothing of it reaches the page before
  // the last one was sent: the page is as far behind as it can be.
  harness.on("burst", [&](const json&, Reply reply) {
    Shell& shell = harness.shell();
    shell.emit_latest("state-update", "run 1", giving(1));
    shell.emit("short-locate-update", numbered(2));
    shell.emit_latest("state-update", "run 1", giving(3));
    shell.emit("connection-status", numbered(4));
    shell.emit_latest("state-update", "run 2", giving(5));
    shell.emit("short-locate-update", numbered(6));
    shell.emit_latest("state-update", "run 2", giving(7));
    // A value whose sender has nothing to give when its turn comes sends nothing.
    shell.emit_latest("state-update", "run 3", [] { return std::optional<std::string>(); });
    reply.resolve("null");
  });
  EXPECT_EQ(harness.run(), 0);
  ASSERT_FALSE(harness.timed_out());
  EXPECT_EQ(harness.report("failure"), json());

  EXPECT_EQ(harness.report("received"),
            json::parse(R"([["short-locate-update", 2], ["state-update", 3], ["connection-status", 4],
                            ["short-locate-update", 6], ["state-update", 7], ["reply", null]])"));
}

}  // namespace
}  // namespace kestrune::shell::testing
