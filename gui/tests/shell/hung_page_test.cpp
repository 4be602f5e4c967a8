// A page that stops answering, seen from the one queue onto the main thread: once a
// delivery has passed the answer limit unanswered, no value of a slot (a state) goes into
// the page until it answers; the newest value waits, and the rest keeps its order.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "shell/main_loop.h"

namespace kestrune::shell {
namespace {

using namespace std::chrono_literals;

class HungPage : public ::testing::Test {
 protected:
  HungPage() { set_page_answer_limit(20ms); }
  ~HungPage() override { set_page_answer_limit(0ms); }

  // Something handed to the page, which does not answer until the test says so.
  PageWork handed(std::string name) {
    return [this, name = std::move(name)](Handled handled) {
      ran.push_back(name);
      unanswered.push_back(std::move(handled));
    };
  }
  void state(const std::string& name) { post_latest_to_page("run", handed(name)); }
  void event(const std::string& name) { post_to_page(handed(name)); }

  // Runs the main context until `name` has been handed to the page.
  void run_until_handed(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (std::ranges::find(ran, name) == ran.end() && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_NE(std::ranges::find(ran, name), ran.end()) << name;
  }
  // Runs it until `name` has been handed to the page and its limit has passed unanswered,
  // and the queue did what follows from that.
  void run_past_the_limit_of(const std::string& name) {
    run_until_handed(name);
    // The limit's timer is the only source left; a watchdog ends the wait if it is missing.
    const guint watchdog = g_timeout_add_seconds(60, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (g_main_context_find_source_by_id(nullptr, watchdog) != nullptr) g_source_remove(watchdog);
    run_what_is_due();
  }
  static void run_what_is_due() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::vector<std::string> ran;
  std::vector<Handled> unanswered;
};

TEST_F(HungPage, GetsOneStateNotOnePerLimitAndIsCurrentAgainOnceItAnswers) {
  ::testing::internal::CaptureStderr();
  state("state 1");
  run_past_the_limit_of("state 1");
  // Events still go in, each after the limit of the one before; the state of each round
  // waits, and the next round's state takes its place.
  for (const char* round : {"2", "3", "4"}) {
    event(std::string("event ") + round);
    state(std::string("state ") + round);
    run_past_the_limit_of(std::string("event ") + round);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"state 1", "event 2", "event 3", "event 4"}));

  // Something queued behind the waiting state waits with it, in order.
  event("event 5");
  run_what_is_due();
  EXPECT_EQ(ran.back(), "event 4");

  // The page answers the first state at last: it is current again, with the newest state.
  unanswered.front()();
  run_past_the_limit_of("event 5");
  EXPECT_EQ(ran, (std::vector<std::string>{"state 1", "event 2", "event 3", "event 4", "state 4", "event 5"}));
  ::testing::internal::GetCapturedStderr();

  // Answered in time, states go in one by one again.
  for (const auto& answer : unanswered) answer();
  state("state 6");
  run_until_handed("state 6");
  unanswered.back()();
  state("state 7");
  run_until_handed("state 7");
  EXPECT_EQ(ran.back(), "state 7");
}

}  // namespace
}  // namespace kestrune::shell
