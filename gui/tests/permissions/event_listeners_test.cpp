// The events a page listens to through the granted plugin:event|listen, which decide what
// the shell sends it.
#include "shell/event_listeners.h"

#include <gtest/gtest.h>

namespace kestrune::shell {
namespace {

TEST(EventListeners, AnEventIsListenedToUntilItsLastListenerIsRemoved) {
  EventListeners listeners;
  EXPECT_FALSE(listeners.listens("state-update"));
  const auto first = listeners.add("state-update");
  const auto second = listeners.add("state-update");
  EXPECT_NE(first, second);
  EXPECT_TRUE(listeners.listens("state-update"));
  EXPECT_FALSE(listeners.listens("connection-status"));

  listeners.remove("connection-status", first);  // the id of another event: ignored
  listeners.remove("state-update", first);
  EXPECT_TRUE(listeners.listens("state-update"));
  listeners.remove("state-update", second);
  EXPECT_FALSE(listeners.listens("state-update"));
}

TEST(EventListeners, ANewPageStartsWithNoneAndTheOldPagesIdsRemoveNothing) {
  EventListeners listeners;
  const auto old_page = listeners.add("tick");
  listeners.clear();
  EXPECT_FALSE(listeners.listens("tick"));

  const auto new_page = listeners.add("tick");
  EXPECT_NE(new_page, old_page);
  listeners.remove("tick", old_page);
  EXPECT_TRUE(listeners.listens("tick"));
}

}  // namespace
}  // namespace kestrune::shell
