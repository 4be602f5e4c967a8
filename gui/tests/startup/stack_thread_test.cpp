// The thread the shell's context is built on: its stack and name, and the three ways it
// can fail, each reported rather than thrown or waited out.
#include "startup/stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "frontend/asset_table.h"
#include "hang_limit.h"
#include "startup/context_thread.h"

namespace kestrune::startup {
namespace {

using namespace std::chrono_literals;

TEST(StackThread, RunsTheWorkOnANamedThreadWithTheStackAsked) {
  std::size_t stack_size = 0;
  char name[16] = {};
  std::thread::id worker;
  const auto ran =
      run_on_stack_thread({.name = "app-context", .stack_size = context_thread_stack_size, .limit = hang_limit}, [&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
        worker = std::this_thread::get_id();
      });
  ASSERT_TRUE(ran) << ran.error().detail;
  EXPECT_EQ(stack_size, 8'388'608u);
  EXPECT_STREQ(name, "app-context");
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(StackThread, FailuresAreReportedByKind) {
  const auto thrown = run_on_stack_thread({.name = "t", .stack_size = 1 << 20, .limit = hang_limit},
                                          [] { throw std::runtime_error("version text unreadable"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().failure, StackThreadFailure::Failed);
  EXPECT_EQ(thrown.error().detail, "version text unreadable");

  // More stack than the address space holds: the system refuses the thread.
  std::atomic<bool> ran = false;
  const auto refused = run_on_stack_thread(
      {.name = "t", .stack_size = std::numeric_limits<std::size_t>::max() / 2, .limit = hang_limit}, [&] { ran = true; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().failure, StackThreadFailure::NotCreated);
  EXPECT_FALSE(refused.error().detail.empty());
  EXPECT_FALSE(ran);

  // Work that outlives the limit keeps running on what it owns, after the call returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const auto late = run_on_stack_thread({.name = "t", .stack_size = 1 << 20, .limit = 20ms}, [release, finished] {
    while (!*release) std::this_thread::sleep_for(1ms);
    *finished = true;
  });
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().failure, StackThreadFailure::TimedOut);
  *release = true;
  const auto deadline = std::chrono::steady_clock::now() + hang_limit;
  while (!*finished && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(*finished);
}

TEST(ContextThread, BuildsTheProductContextAroundTheTable) {
  const auto context = build_context_on_thread(frontend::asset_table(), hang_limit);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->assets, &frontend::asset_table());
  ASSERT_EQ(context->config.windows.size(), 1u);
  EXPECT_EQ(context->config.windows[0].label, "main");
}

}  // namespace
}  // namespace kestrune::startup
