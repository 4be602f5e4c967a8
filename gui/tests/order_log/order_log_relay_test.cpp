// The relay between the loggers of successive connections: a later logger writes once the
// earlier ones have left and takes over what they left unwritten; an earlier one stops
// writing when a later one joins or the window's close passes its deadline; the close ends
// every logger that has joined, and what none of them wrote is named once, by the logger
// that leaves it or by the close.
#include "app/order_log_relay.h"

#include <gtest/gtest.h>

#include <future>

#include "order_log_messages.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;
using Clock = app::OrderLogRelay::Clock;

app::OrderLogBacklog backlog_of(std::vector<const char*> order_ids, app::OrderLogFailure failing) {
  app::OrderLogBacklog backlog{{}, failing};
  for (const char* id : order_ids) backlog.rows.push_back({"ACC-1", logged_order(id)});
  return backlog;
}

std::vector<std::string> order_ids(const app::OrderLogBacklog& backlog) {
  std::vector<std::string> ids;
  for (const auto& row : backlog.rows) ids.push_back(row.order.order_id.value_or("NULL"));
  return ids;
}

TEST(OrderLogRelay, ALaterLoggerTakesOverWhatTheEarlierOnesLeftOnceTheyAllHaveLeft) {
  app::OrderLogRelay relay;
  const auto first = relay.join();
  const auto second = relay.join();
  EXPECT_TRUE(relay.must_stop(first));
  const auto third = relay.join();
  EXPECT_TRUE(relay.must_stop(second));
  EXPECT_FALSE(relay.must_stop(third));

  relay.unwritten_rows(first)->add(2);
  relay.unwritten_rows(second)->add(1);
  relay.unwritten_rows(third)->add(1);
  auto turn = std::async(std::launch::async, [&] { return relay.wait_for_turn(third); });
  testing::internal::CaptureStderr();
  relay.hand_over(first, backlog_of({"1", "2"}, app::OrderLogFailure::setup));
  relay.leave(first);
  EXPECT_EQ(turn.wait_for(50ms), std::future_status::timeout);  // the second still runs
  relay.hand_over(second, backlog_of({"3"}, app::OrderLogFailure::insert));
  EXPECT_EQ(relay.unwritten_rows(second)->count(), 0u);  // passed on
  relay.leave(second);

  const app::OrderLogBacklog taken = turn.get();
  EXPECT_EQ(order_ids(taken), (std::vector<std::string>{"1", "2", "3"}));
  // The failure whose line came first is the one still standing.
  EXPECT_EQ(taken.failing, app::OrderLogFailure::setup);
  EXPECT_EQ(relay.unwritten_rows(third)->count(), 4u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The last logger has none after it: what it leaves is named, once.
  testing::internal::CaptureStderr();
  relay.hand_over(third, backlog_of({"4"}, app::OrderLogFailure::insert));
  relay.name_unwritten();
  relay.leave(third);
  relay.name_unwritten();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[order-logger] kept rows not written at shutdown: 1\n");
  EXPECT_TRUE(relay.wait_for_all(Clock::now()));
}

TEST(OrderLogRelay, ALoggerWaitingToTryAgainWakesWhenALaterOneJoinsOrTheDeadlinePasses) {
  {
    app::OrderLogRelay relay;
    const auto earlier = relay.join();
    auto waited = std::async(std::launch::async, [&] { relay.wait(earlier, Clock::now() + 1h); });
    (void)relay.join();
    EXPECT_EQ(waited.wait_for(10s), std::future_status::ready);
  }
  {
    app::OrderLogRelay relay;
    const auto alone = relay.join();
    auto waited = std::async(std::launch::async, [&] { relay.wait(alone, Clock::now() + 1h); });
    relay.close_by(Clock::now() + 20ms);
    EXPECT_EQ(waited.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(relay.must_stop(alone));
    // A later close never moves the deadline out again.
    relay.close_by(Clock::now() + 1h);
    EXPECT_TRUE(relay.must_stop(alone));
  }
}

// The close tells every logger still running to end, whether or not its connection holds
// it yet, and a logger that joins while the window closes at once; one that has left is not
// told again.
TEST(OrderLogRelay, TheCloseEndsEveryLoggerThatHasJoinedAndOneJoiningAfterIt) {
  app::OrderLogRelay relay;
  std::vector<std::string> ended;
  const auto end = [&](std::string name) { return [&ended, name] { ended.push_back(name); }; };
  const auto left = relay.join(end("left"));
  (void)relay.join(end("earlier"));
  (void)relay.join(end("not stored yet"));
  relay.leave(left);

  relay.close_by(Clock::now() + 1h);
  EXPECT_EQ(ended, (std::vector<std::string>{"earlier", "not stored yet"}));
  (void)relay.join(end("joined while closing"));
  EXPECT_EQ(ended.back(), "joined while closing");
  EXPECT_EQ(ended.size(), 3u);
}

// Past the deadline a later logger waits no longer for an earlier one and takes nothing over:
// nothing more is written, and what the earlier one leaves stays to be named by the close.
TEST(OrderLogRelay, PastTheDeadlineALaterLoggerDoesNotWaitForItsTurn) {
  app::OrderLogRelay relay;
  const auto earlier = relay.join();
  const auto later = relay.join();
  relay.close_by(Clock::now() + 20ms);
  EXPECT_TRUE(relay.wait_for_turn(later).rows.empty());
  EXPECT_FALSE(relay.wait_for_all(Clock::now()));
  testing::internal::CaptureStderr();
  relay.hand_over(earlier, backlog_of({"1"}, app::OrderLogFailure::insert));
  relay.leave(earlier);
  relay.leave(later);
  relay.name_unwritten();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[order-logger] kept rows not written at shutdown: 1\n");
  EXPECT_TRUE(relay.wait_for_all(Clock::now()));
}

// However busy the machine, the close names what the loggers still running have not named
// by its limit: the rows left for a later logger that has not taken them over yet, and the
// rows each of them was sent or handed and has neither written nor named. Such a logger
// names nothing more when it ends.
TEST(OrderLogRelay, TheCloseNamesWhatTheLoggersStillRunningHaveNotNamedAndTheyNameNothingMore) {
  app::OrderLogRelay relay;
  const auto earlier = relay.join();
  const auto later = relay.join();
  const auto named_itself = relay.join();
  relay.unwritten_rows(earlier)->add(3);
  relay.unwritten_rows(later)->add(2);
  relay.unwritten_rows(named_itself)->add(7);
  testing::internal::CaptureStderr();
  relay.hand_over(earlier, backlog_of({"1", "2", "3"}, app::OrderLogFailure::insert));
  relay.leave(earlier);
  relay.hand_over(named_itself, backlog_of({"4", "5", "6", "7", "8", "9", "10"}, app::OrderLogFailure::insert));
  relay.leave(named_itself);

  relay.close_by(Clock::now());
  relay.name_unwritten();
  relay.hand_over(later, backlog_of({"11", "12"}, app::OrderLogFailure::insert));
  relay.leave(later);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[order-logger] kept rows not written at shutdown: 7\n"
            "[order-logger] kept rows not written at shutdown: 5\n");
}

// A logger whose file refused the setup turns away the versions it was sent: the close names
// them in its line, each once, whether they were turned away before it, while the logger
// still ran past the limit (counted then as the logger's own), or after it (named at once).
TEST(OrderLogRelay, VersionsARefusedLoggerTurnsAwayAreNamedOnceByTheClose) {
  app::OrderLogRelay relay;
  const auto before_close = relay.join();
  const auto past_limit = relay.join();
  relay.unwritten_rows(before_close)->add(3);
  relay.unwritten_rows(past_limit)->add(2);
  testing::internal::CaptureStderr();
  relay.turn_away(before_close, 3);

  relay.close_by(Clock::now());
  relay.name_unwritten();
  relay.turn_away(past_limit, 2);
  relay.turn_away(4);
  relay.leave(before_close);
  relay.leave(past_limit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[order-logger] kept rows not written at shutdown: 5\n"
            "[order-logger] kept rows not written at shutdown: 4\n");
}

}  // namespace
}  // namespace kestrune::order_log
