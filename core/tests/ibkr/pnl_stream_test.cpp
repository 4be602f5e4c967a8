// The P&L stream thread against the fake TWS: the figures of each update, and how the thread
// ends once its connection is gone.
#include <gtest/gtest.h>

#include "started_connection.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

model::AccountMetrics day_figures(std::optional<double> open_pl, double day_closed_pl,
                                  std::optional<double> day_net_pl) {
  model::AccountMetrics metrics;
  metrics.open_pl = open_pl;
  metrics.day_closed_pl = day_closed_pl;
  metrics.day_net_pl = day_net_pl;
  return metrics;
}

model::AccountMetrics with_du111_summary(model::AccountMetrics metrics) {
  metrics.net_liquidation = 100000.5;
  metrics.available_funds = -12500;
  return metrics;
}

TEST(IbkrPnlStream, TheUpdatesFiguresFollowTheServerVersionAndTheRestComesFromTheSummary) {
  // Unrealized P&L arrives from server 129, realized from 135; the summary's own
  // unrealized P&L (999) is never used.
  const std::vector<std::pair<int, model::AccountMetrics>> cases = {
      {128, with_du111_summary(day_figures(std::nullopt, 0.0, 12.5))},
      {134, with_du111_summary(day_figures(3, 0.0, 12.5))},
      {135, with_du111_summary(day_figures(3, -1, 12.5))},
      {176, with_du111_summary(day_figures(3, -1, 12.5))},
  };
  for (const auto& [version, want] : cases) {
    StartedConnection connection(two_paper_accounts(version));
    // TWS answers the subscription with the current figures at once.
    const auto event = connection.next<broker::event::AccountMetrics>();
    ASSERT_TRUE(event) << version;
    EXPECT_EQ(event->account_id, "DU111") << version;
    EXPECT_EQ(event->metrics, want) << version;
  }
}

TEST(IbkrPnlStream, WithoutASummaryAndWithUnsetValuesOnlyTheUpdatesFiguresAreSet) {
  StartedConnection connection(two_paper_accounts(), quiet_polling, "DU222");
  const auto first = connection.next<broker::event::AccountMetrics>();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (broker::event::AccountMetrics{"DU222", day_figures(3, -1, 12.5)}));

  // TWS's "unset" value is absent; a missing realized P&L still counts as 0.0.
  connection.fake.push_pnl({"1.7976931348623157E308", "1.7976931348623157E308", ""});
  const auto unset = connection.next<broker::event::AccountMetrics>();
  ASSERT_TRUE(unset);
  EXPECT_EQ(*unset, (broker::event::AccountMetrics{"DU222", day_figures(std::nullopt, 0.0, std::nullopt)}));
}

TEST(IbkrPnlStream, AnOrderNoticeUnderItsRequestIdLeavesItRunning) {
  StartedConnection connection;
  ASSERT_TRUE(connection.next<broker::event::AccountMetrics>());
  // As TWS reports an order of another client, or one placed in TWS itself, with that id.
  const std::int64_t request_id = std::stoll(connection.fake.received_with_id("92").at(0).at(1));
  connection.fake.send_to_all(fake_tws::error_message(176, request_id, 202, "Order Canceled - reason:"));
  connection.fake.send_to_all(fake_tws::error_message(176, request_id, 399, "Order Message: warning"));
  connection.fake.push_pnl({"20", "1", "2"});
  const auto event = connection.next<broker::event::AccountMetrics>();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->metrics, with_du111_summary(day_figures(1, 2, 20)));
  EXPECT_EQ(connection.lines.count(pnl_exited), 0u);
}

TEST(IbkrPnlStream, EndsOnlyOnceTheLastClientHandleIsReleased) {
  StartedConnection connection;
  ASSERT_TRUE(connection.next<broker::event::AccountMetrics>());
  auto held = connection.broker->current_client();
  ASSERT_TRUE(held);
  connection.broker->disconnect();
  // The flag ends the other two threads; the P&L thread waits on an open connection.
  ASSERT_TRUE(connection.lines.wait_for(polling_exited, generous));
  ASSERT_TRUE(connection.lines.wait_for(orders_exited, generous));
  EXPECT_EQ(connection.lines.count(pnl_exited), 0u);

  held->reset();
  EXPECT_TRUE(connection.lines.wait_for(pnl_exited, generous));
  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  EXPECT_TRUE(rest->empty());
}

TEST(IbkrPnlStream, AnUpdateThatFindsTheClientSlotEmptyEndsItWithoutAnEvent) {
  StartedConnection connection;
  ASSERT_TRUE(connection.next<broker::event::AccountMetrics>());
  auto held = connection.broker->current_client();
  ASSERT_TRUE(held);
  connection.broker->disconnect();
  ASSERT_TRUE(connection.lines.wait_for(polling_exited, generous));
  connection.fake.push_pnl({"20", "4", "5"});

  EXPECT_TRUE(connection.lines.wait_for(pnl_exited, generous));
  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  EXPECT_TRUE(rest->empty());
  held->reset();
}

}  // namespace
}  // namespace kestrune::ibkr::testing
