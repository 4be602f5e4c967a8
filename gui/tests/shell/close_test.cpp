// Closing the last window ends run() at once, whatever calls are still being worked on;
// their late replies, events and window changes are then harmless.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

TEST(CloseWindow, RunEndsWhileACallIsStillBlocked) {
  ShellHarness harness(ShellHarness::test_context("close.html"));
  std::promise<void> release;
  std::atomic<bool> block_answered = false;
  std::thread blocked_call;
  harness.on("block", [&](const json&, Reply reply) {
    blocked_call = std::thread([&, reply = std::move(reply), released = release.get_future()]() mutable {
      released.wait();
      reply.resolve("null");
      block_answered = true;
    });
  });
  harness.on("close_window", [&](const json&, Reply reply) {
    reply.resolve("null");
    harness.shell().window("main")->close();
  });

  EXPECT_EQ(harness.run(), 0);
  EXPECT_FALSE(harness.timed_out());
  EXPECT_FALSE(block_answered);

  release.set_value();
  blocked_call.join();
  EXPECT_TRUE(block_answered);
  harness.shell().emit("late", "{}");
  harness.shell().window("main")->set_title("gone");
  harness.shell().window("main")->close();
  // Whatever was queued for the closed window now runs against nothing.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace kestrune::shell::testing
