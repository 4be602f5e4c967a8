// The one queue onto the main thread, on GLib's default main context without a window: an
// entry the page has not handled yet holds everything behind it, and while a value shown
// as it stands waits at the end, a newer one takes its place.
#include <gtest/gtest.h>

#include <glib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/main_loop.h"

namespace kestrune::shell {
namespace {

void run_what_is_due() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class MainQueue : public ::testing::Test {
 protected:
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

  std::vector<std::string> ran;
  Handled held;
};

TEST_F(MainQueue, AWaitingValueIsReplacedOnlyWhileNothingWasQueuedAfterIt) {
  const auto quote = [&](std::string name) {
    post_value_to_page("state-update", Replaceable::yes, handled_at_once(std::move(name)));
  };
  const auto orders = [&](std::string name) {
    post_value_to_page("state-update", Replaceable::no, handled_at_once(std::move(name)));
  };
  post_to_page(kept_by_the_page("reply"));
  quote("quote 1");
  quote("quote 2");
  orders("orders 1");  // takes the place of quote 2, and keeps its own
  orders("orders 2");
  quote("quote 3");
  post_value_to_page("locates", Replaceable::yes, handled_at_once("locates 1"));
  post_to_main_loop([this] { ran.push_back("window title"); });
  quote("quote 4");
  run_what_is_due();
  ASSERT_EQ(ran, std::vector<std::string>{"reply"});

  // Still waiting for the page: the newest value takes the place of the one at the end.
  quote("quote 5");
  run_what_is_due();
  EXPECT_EQ(ran, std::vector<std::string>{"reply"});

  held();
  held();  // a second call changes nothing
  run_what_is_due();
  EXPECT_EQ(ran, (std::vector<std::string>{"reply", "orders 1", "orders 2", "quote 3", "locates 1", "window title",
                                           "quote 5"}));
}

TEST_F(MainQueue, AnEntryThatFailsLetsTheQueueGoOn) {
  post_to_page([](const Handled&) { throw std::runtime_error("secret arguments"); });
  post_to_main_loop([] { throw std::runtime_error("secret arguments"); });
  post_to_page(handled_at_once("after"));
  run_what_is_due();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace kestrune::shell
