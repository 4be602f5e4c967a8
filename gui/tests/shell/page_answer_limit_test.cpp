// A page whose listener never returns holds the shell's queue only until the answer limit:
// then the delivery counts as handled, with one line on standard error, and what was queued
// behind it goes on.
#include <gtest/gtest.h>

#include <string>

#include "shell_harness.h"

namespace kestrune::shell::testing {
namespace {

using nlohmann::json;

TEST(PageAnswerLimit, WorkQueuedBehindAListenerThatNeverReturnsRunsAfterTheLimit) {
  AppContext context = ShellHarness::test_context("stuck.html");
  context.config.page_answer_limit = std::chrono::milliseconds(100);
  ShellHarness harness(std::move(context));
  bool went_on = false;
  harness.on("stick", [&](const json&, Reply reply) {
    Shell& shell = harness.shell();
    shell.emit("stuck", R"({"secret":"payload"})");
    reply.resolve("null");
    shell.dispatch([&] {
      went_on = true;
      harness.shell().window("main")->close();
    });
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(harness.run(), 0);
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_FALSE(harness.timed_out());
  EXPECT_TRUE(went_on);
  EXPECT_NE(written.find("[shell] the page did not report a delivery handled within 100 ms; the next one goes ahead\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("secret"), std::string::npos) << written;
}

}  // namespace
}  // namespace kestrune::shell::testing
