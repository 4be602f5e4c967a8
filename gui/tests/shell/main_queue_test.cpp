// The one queue onto the main thread, on GLib's default main context without a window: an
// entry the page has not handled yet holds everything behind it until the answer limit, and
// at most one value of a slot waits, a newer one dropping it and going to the end.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
  // An entry that the page keeps until the test calls `held.at(name)`.
  PageWork kept_by_the_page(std::string name) {
    return [this, name = std::move(name)](Handled handled) {
      ran.push_back(name);
      held[name] = std::move(handled);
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
  std::map<std::string, Handled> held;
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

  held.at("reply 1")();
  held.at("reply 1")();  // a second call changes nothing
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
  EXPECT_EQ(ran, (std::vector<std::string>{"never reported", "reported at once", "reply"}));
  held.at("reply")();
}

// What runs after the passed-over entry is kept by the page without a limit, so only a
// second release of the queue can run the entry behind it.
TEST_F(MainQueue, AnEntryPassedOverAtTheLimitReleasesTheQueueOnlyThen) {
  set_page_answer_limit(20ms);
  post_to_page(kept_by_the_page("late"));
  ASSERT_TRUE(run_until_ran("late"));
  set_page_answer_limit(0ms);
  post_to_page(kept_by_the_page("next"));
  post_to_page(handled_at_once("behind"));
  ::testing::internal::CaptureStderr();
  const bool passed_over = run_until_ran("next");
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(passed_over);

  held.at("late")();
  run_what_is_due();
  EXPECT_EQ(ran, (std::vector<std::string>{"late", "next"}));

  held.at("next")();
  run_what_is_due();
  EXPECT_EQ(ran, (std::vector<std::string>{"late", "next", "behind"}));
}

TEST_F(MainQueue, AnEntryReportedInTimeReleasesTheQueueOnceAndNotAgainAtTheLimit) {
  set_page_answer_limit(20ms);
  post_to_page(kept_by_the_page("reply"));
  ASSERT_TRUE(run_until_ran("reply"));
  set_page_answer_limit(0ms);
  post_to_page(kept_by_the_page("next"));
  post_to_page(handled_at_once("behind"));
  held.at("reply")();
  ASSERT_TRUE(run_until_ran("next"));

  // Timers fire in the order they fall due: once one set after the reply's, and three times
  // as long, has fired, the reply's limit has passed too.
  ::testing::internal::CaptureStderr();
  bool limit_passed = false;
  g_timeout_add(
      60,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &limit_passed);
  while (!limit_passed) g_main_context_iteration(nullptr, TRUE);
  run_what_is_due();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ran, (std::vector<std::string>{"reply", "next"}));
  held.at("next")();
  EXPECT_TRUE(run_until_ran("behind"));
}

}  // namespace
}  // namespace kestrune::shell
