// The three event threads of an IBKR connection together, against the fake TWS: how each
// ends, its one exit line, and which of them follow an account switch.
#include <gtest/gtest.h>

#include "fake_tws/fake_replies.h"
#include "started_connection.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

fake_tws::FakeOrder open_order_of_du111(std::int64_t order_id) {
  fake_tws::FakeOrder order;
  order.order_id = order_id;
  order.symbol = "AAPL";
  order.action = "BUY";
  order.quantity = "1";
  order.order_type = "MKT";
  order.account = "DU111";
  order.status = "Submitted";
  return order;
}

void expect_one_exit_line_each(const CollectedLines& lines) {
  for (const auto line : {polling_exited, pnl_exited, orders_exited}) EXPECT_EQ(lines.count(line), 1u) << line;
}

TEST(IbkrEventThreads, DisconnectEndsAllThreeAndClosesTheChannel) {
  StartedConnection connection;
  ASSERT_TRUE(connection.next<broker::event::AccountMetrics>());
  connection.broker->disconnect();
  // Closed once every thread has released its sender, after its exit line.
  ASSERT_TRUE(connection.rest_until_closed());
  expect_one_exit_line_each(connection.lines);
}

TEST(IbkrEventThreads, AReleasedReceiverEndsEachThreadAtItsNextSend) {
  StartedConnection connection(two_paper_accounts(), {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 1ms});
  connection.events.reset();
  // Polling ends at the send of its next cycle, the others at the event of their next update.
  EXPECT_TRUE(connection.lines.wait_for(polling_exited, generous));
  connection.fake.send_to_all(fake_tws::open_order(176, open_order_of_du111(5)));
  EXPECT_TRUE(connection.lines.wait_for(orders_exited, generous));
  connection.fake.push_pnl({"1", "2", "3"});
  EXPECT_TRUE(connection.lines.wait_for(pnl_exited, generous));
  EXPECT_FALSE(connection.broker->shutdown_flag()->load());
  expect_one_exit_line_each(connection.lines);
}

TEST(IbkrEventThreads, AnAccountSwitchReachesPollingAndOrdersButNotThePnl) {
  StartedConnection connection(two_paper_accounts(), {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 1ms});
  ASSERT_TRUE(connection.next<broker::event::AccountMetrics>());
  ASSERT_TRUE(connection.broker->switch_account("DU222"));

  std::optional<broker::event::Positions> positions;
  do {
    positions = connection.next<broker::event::Positions>();
  } while (positions && positions->account_id == "DU111");
  ASSERT_TRUE(positions);
  EXPECT_EQ(positions->account_id, "DU222");

  connection.fake.send_to_all(fake_tws::open_order(176, open_order_of_du111(5)));
  const auto orders = connection.next<broker::event::Orders>();
  ASSERT_TRUE(orders);
  EXPECT_EQ(orders->account_id, "DU222");
  EXPECT_EQ(orders->orders.at(0).account, "DU111");

  // The P&L thread stays on the account its subscription was opened for.
  connection.fake.push_pnl({"20", "4", "5"});
  const auto metrics = connection.next<broker::event::AccountMetrics>();
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->account_id, "DU111");
  EXPECT_EQ(metrics->metrics.net_liquidation, 100000.5);
  EXPECT_EQ(metrics->metrics.day_net_pl, 20);
}

}  // namespace
}  // namespace kestrune::ibkr::testing
