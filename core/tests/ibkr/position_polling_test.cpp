// The position polling thread against the fake TWS: its pace, the account it polls and how
// a disconnect ends it.
#include <gtest/gtest.h>

#include "started_connection.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

TEST(IbkrPositionPolling, EachCycleSleepsItsWholeLengthThenSendsTheCurrentAccountsPositionsWithTheTimeItAsked) {
  // The thread's clock reads the time of the request.
  const std::chrono::steady_clock::time_point asked(42s);
  const EventThreadTimings timings{
      .poll_slice = 10ms, .poll_slices = 5, .order_idle_sleep = 1ms, .clock = [asked] { return asked; }};
  const auto started = std::chrono::steady_clock::now();
  StartedConnection connection(two_paper_accounts(), timings);
  const auto first = connection.next<broker::event::Positions>();
  ASSERT_TRUE(first);
  EXPECT_GE(std::chrono::steady_clock::now() - started, timings.poll_slices * timings.poll_slice);
  EXPECT_EQ(first->account_id, "DU111");
  ASSERT_EQ(first->positions.size(), 1u);
  EXPECT_EQ(first->positions[0].uid, "DU111-265598");
  EXPECT_EQ(first->positions[0].quantity, 100);
  EXPECT_EQ(first->requested_at, asked);

  // The id is read afresh every cycle; an account without positions still gets its event.
  ASSERT_TRUE(connection.broker->switch_account("DU222"));
  std::optional<broker::event::Positions> switched;
  do {
    switched = connection.next<broker::event::Positions>();
  } while (switched && switched->account_id == "DU111");
  ASSERT_TRUE(switched);
  EXPECT_EQ(*switched, (broker::event::Positions{"DU222", {}, asked}));
}

TEST(IbkrPositionPolling, AShutdownDuringItsSleepEndsItAtTheNextSliceWithoutAnEvent) {
  // A cycle of twenty seconds: only the test before each slice can end it in time.
  StartedConnection connection;
  std::this_thread::sleep_for(5 * quiet_polling.poll_slice);
  connection.broker->disconnect();
  ASSERT_TRUE(connection.lines.wait_for(polling_exited, generous));
  connection.polling.join();
  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  for (const auto& event : *rest) EXPECT_FALSE(std::holds_alternative<broker::event::Positions>(event));
  EXPECT_EQ(connection.lines.count(polling_exited), 1u);
}

TEST(IbkrPositionPolling, AShutdownDuringItsRequestStillSendsThatCycleThenEndsIt) {
  // TWS answers the snapshot's positions request, then holds the first cycle's until the test
  // answers it: the disconnect surely comes while that request is out.
  auto options = two_paper_accounts();
  options.answer_limits = {{61, 1}};
  StartedConnection connection(options, {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 1ms});
  ASSERT_TRUE(connection.fake.wait_until(
      [](const auto& frames) {
        return std::ranges::count_if(frames, [](const auto& f) { return !f.empty() && f[0] == "61"; }) == 2;
      },
      generous));
  connection.broker->disconnect();
  connection.fake.send_to_all(fake_tws::position_end());

  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  const auto positions = std::ranges::count_if(
      *rest, [](const auto& event) { return std::holds_alternative<broker::event::Positions>(event); });
  EXPECT_EQ(positions, 1);
  EXPECT_EQ(connection.fake.received_with_id("61").size(), 2u);
}

}  // namespace
}  // namespace kestrune::ibkr::testing
