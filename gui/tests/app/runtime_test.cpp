#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/locked.h"

namespace kestrune::runtime {
namespace {

using namespace std::chrono_literals;

// Holds jobs until the test opens it; a job gives up after five seconds so a failing test
// cannot hang.
class Gate {
 public:
  void open() { m_promise.set_value(); }
  bool wait() const { return m_opened.wait_for(5s) == std::future_status::ready; }

 private:
  std::promise<void> m_promise;
  std::shared_future<void> m_opened = m_promise.get_future().share();
};

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Runtime, EveryJobGetsAThreadWhileTheOthersAreBusy) {
  Gate gate;  // outlives the runtime, which waits for the jobs that use it
  std::atomic<int> started = 0;
  Runtime runtime;
  std::vector<JoinHandle<bool>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(runtime.spawn_blocking([&] {
      ++started;
      return gate.wait();
    }));
  }
  // None of the eight can finish before the gate opens, so all of them run at once.
  EXPECT_TRUE(eventually([&] { return started == 8; }));
  EXPECT_EQ(runtime.run_blocking([] { return 42; }), 42);

  gate.open();
  for (auto& job : held) EXPECT_EQ(std::move(job).join(), true);
}

TEST(Runtime, IdleThreadsEndAndNewOnesStartForLaterJobs) {
  Runtime runtime(RuntimeSettings{.idle_limit = 10ms});
  EXPECT_EQ(runtime.run_blocking([] { return 1; }), 1);
  EXPECT_TRUE(eventually([&] { return runtime.thread_count() == 0; }));
  EXPECT_EQ(runtime.run_blocking([] { return 2; }), 2);
}

TEST(Runtime, AJobThatThrowsGivesAJoinErrorWithItsMessage) {
  Runtime runtime;
  auto thrown = runtime.run_blocking([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().description(), "the job failed with an exception: boom");

  auto odd = runtime.run_blocking([] { throw 7; });
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().description(), "the job failed with an exception of an unknown type");

  // A task's escaped exception is dropped and the pool goes on.
  ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("lost"); }));
  EXPECT_EQ(runtime.run_blocking([] { return 3; }), 3);
}

TEST(Runtime, JoiningGivesUpAtTheJoinLimit) {
  Gate gate;
  Runtime runtime(RuntimeSettings{.join_limit = 20ms});
  auto late = runtime.run_blocking([&] { return gate.wait(); });
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), JoinError::timed_out(20ms));
  EXPECT_EQ(late.error().description(), "the job did not finish within 20 ms");
  gate.open();
}

TEST(Runtime, ClosingWaitsForRunningAndQueuedJobs) {
  std::atomic<int> finished = 0;
  {
    Runtime runtime;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(runtime.spawn([&] {
        std::this_thread::sleep_for(10ms);
        ++finished;
      }));
    }
  }
  EXPECT_EQ(finished, 4);
}

TEST(Locked, UpdatesFromManyThreadsAreNotLost) {
  Locked<int> counter(0);
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) counter.with([](int& value) { ++value; });
    });
  }
  threads.clear();
  EXPECT_EQ(counter.load(), 4000);
  EXPECT_EQ(counter.exchange(0), 4000);
  EXPECT_EQ(counter.load(), 0);
}

}  // namespace
}  // namespace kestrune::runtime
