// The one queue onto the main thread, on GLib's default main context without a window: an
// entry the page has not handled yet holds everything behind it until the answer limit, and
// at most one value of a slot waits, a newer one dropping it and going to the end.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/main_loop.h"

namespace kestrune::shell {
namespace {

using namespace std::chrono_literals;

void run_what_is_due() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class MainQueue : public ::testing::Test {
 protected:
  ~MainQueue() override { set_page_answer_limit(0ms); }

  // An entry that the page handles at once.
  PageWork handled_at_once(std::string name) {
    return [this, name = std::move(name)](const Handled& handled) {
      ran.push_back(name);
      handled();
    };
  }
  // An entry that the page keeps until the test calls `held`.
  PageWork kept_by_the_page(std::string name) {
    return [this, name = std::move(name)](Handled handled) {
      ran.push_back(name);
      held = std::move(handled);
    };
  }

  // Runs the main context until `name` has run; false when it did not within a minute.
  bool run_until_ran(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (std::ranges::find(ran, name) == ran.end()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, TRUE);
    }
    return true;
  }

  std::vector<std::string> ran;
  Handled held;
};

TEST_F(MainQueue, AValueOfASlotGivesWayToANewerOneThatGoesToTheEnd) {
  const auto state = [&](std::string run, std::string name) {
    post_latest_to_page(std::move(run), handled_at_once(std::move(name)));
  };
  post_to_page(kept_by_the_page("reply 1"));
  state("run 1", "state 1");
  post_to_page(handled_at_once("reply 2"));
  state("run 1", "state 2");  // state 1 is dropped: reply 2 no longer waits for it
  post_to_main_loop([this] { ran.push_back("window title"); });
  state("run 2", "state 3");  // another run: state 2 stays
  state("run 1", "state 4");
  run_what_is_due();
  ASSERT_EQ(ran, std::vector<std::string>{"reply 1"});

  // Still waiting for the page: the newest value of run 2 takes the place of state 3.
  state("run 2", "state 5");
  run_what_is_due();
  EXPECT_EQ(ran, std::vector<std::string>{"reply 1"});

  held();
  held();  // a second call changes nothing
  run_what_is_due();
  EXPECT_EQ(ran, (std::vector<std::string>{"reply 1", "reply 2", "window title", "state 4", "state 5"}));
}

TEST_F(MainQueue, AnEntryThatFailsLetsTheQueueGoOn) {
  post_to_page([](const Handled&) { throw std::runtime_error("secret arguments"); });
  post_to_main_loop([] { throw std::runtime_error("secret arguments"); });
  post_to_page(handled_at_once("after"));
  run_what_is_due();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
}

TEST_F(MainQueue, AnEntryThePageNeverReportsCountsAsHandledAfterTheLimit) {
  set_page_answer_limit(20ms);
  post_to_page(kept_by_the_page("never reported"));
  post_to_page(handled_at_once("reported at once"));
  post_to_page(kept_by_the_page("reply"));
  ::testing::internal::CaptureStderr();
  const bool went_on = run_until_ran("reply");
  const std::string written = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(went_on);
  EXPECT_EQ(written, "[shell] the page did not report a delivery handled within 20 ms; the next one goes ahead\n");

  // The page reports the reply in time, and the queue goes on once, not again at the limit.
  post_to_page(handled_at_once("after the reply"));
  post_to_page(kept_by_the_page("last"));
  ::testing::internal::CaptureStderr();
  held();
  const bool last_ran = run_until_ran("last");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(last_ran);
  EXPECT_EQ(ran, (std::vector<std::string>{"never reported", "reported at once", "reply", "after the reply", "last"}));
  held();
}

}  // namespace
}  // namespace kestrune::shell
