/*
 * Tests the three snapshot fetchers on a scripted TWS client: account summary rows become
 * AccountMetrics, position rows become the model positions of one account, and open orders are
 * paired with their status replies. Each case scripts a reply list, an optional refusal and an
 * end, then checks what the fetcher kept, which lines it wrote, and that it cancelled the
 * subscription once. The builders at the top fill in fixed values so each test sets only what it
 * checks; summary rows carry request id 7 to match the scripted AccountSummaryEnd{7} and
 * ErrorNotice{7, ...}.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "ibkr/fetch_account_metrics.h"
#include "ibkr/fetch_open_orders.h"
#include "ibkr/fetch_positions.h"
#include "scripted_tws_api.h"

namespace kestrune::ibkr::testing {
namespace {

// Request id 7 ties the row to the scripted end and error notices that also use 7.
tws::AccountSummaryRow row(std::string account, std::string tag, std::string value, std::string currency = "USD") {
  return tws::AccountSummaryRow{7, std::move(account), std::move(tag), std::move(value), std::move(currency)};
}

tws::Position position(std::string account, std::int64_t con_id, std::string symbol, double quantity, double cost) {
  tws::Position row;
  row.account = std::move(account);
  row.con_id = con_id;
  row.symbol = std::move(symbol);
  row.quantity = quantity;
  row.average_cost = cost;
  return row;
}

tws::OpenOrder open_order(std::int64_t id, std::string account) {
  tws::OpenOrder order;
  order.order_id = id;
  order.symbol = "AAPL";
  order.action = "BUY";
  order.total_quantity = 10;
  order.order_type = "LMT";
  order.limit_price = 100;
  order.tif = "DAY";
  order.account = std::move(account);
  order.status = "Submitted";
  return order;
}

// The average fill price is always 0; the tests check only status, filled and remaining.
tws::OrderStatus status(std::int64_t id, std::string text, double filled, double remaining) {
  tws::OrderStatus result;
  result.order_id = id;
  result.status = std::move(text);
  result.filled = filled;
  result.remaining = remaining;
  result.average_fill_price = 0;
  return result;
}

// Only rows of exactly DU111 count (du111 and DU222 rows are skipped), and only the four fields in
// want are set. Values such as "1,234.50", " 1" or the huge MaintMarginReq leave no field behind,
// and the row after the end marker is never read.
TEST(FetchAccountMetrics, AsksForTheTagListAndMapsTheUsedTagsOfTheAccount) {
  ScriptedTwsApi client;
  client.summary.replies = {row("DU111", "AccountType", "INDIVIDUAL"),
                            row("DU111", "NetLiquidation", "1000.5"),
                            row("DU111", "TotalCashValue", "200", "USD"),
                            row("DU111", "TotalCashValue", "300", "EUR"),
                            row("DU222", "BuyingPower", "9999"),
                            row("du111", "AvailableFunds", "1"),
                            row("DU111", "BuyingPower", "4000"),
                            row("DU111", "EquityWithLoanValue", "1,234.50"),
                            row("DU111", "AvailableFunds", " 1"),
                            row("DU111", "InitMarginReq", "-12.5e3"),
                            row("DU111", "MaintMarginReq", "1.7976931348623157E308"),
                            row("DU111", "SettledCash", "50"),
                            tws::AccountSummaryEnd{7},
                            row("DU111", "AvailableFunds", "after the end")};
  const auto metrics = fetch_account_metrics(client, "DU111");
  EXPECT_EQ(client.summary_group, "All");
  // The request names the group All and this fixed tag list, order included.
  EXPECT_EQ(client.summary_tags,
            "AccountType,NetLiquidation,TotalCashValue,SettledCash,AccruedCash,BuyingPower,EquityWithLoanValue,"
            "PreviousEquityWithLoanValue,GrossPositionValue,RegTEquity,RegTMargin,SMA,InitMarginReq,MaintMarginReq,"
            "AvailableFunds,ExcessLiquidity,Cushion,FullInitMarginReq,FullMaintMarginReq,FullAvailableFunds,"
            "FullExcessLiquidity,LookAheadNextChange,LookAheadInitMarginReq,LookAheadMaintMarginReq,"
            "LookAheadAvailableFunds,LookAheadExcessLiquidity,HighestSeverity,DayTradesRemaining,Leverage,"
            "$LEDGER:ALL");
  model::AccountMetrics want;
  want.net_liquidation = 1000.5;
  want.cash_without_loan = 300;  // the last currency row wins
  want.stock_buying_power = 4000;
  // The exponent form "-12.5e3" parses as -12500.
  want.initial_margin = -12500;
  ASSERT_TRUE(metrics);
  EXPECT_EQ(*metrics, want);
  // The subscription is cancelled once after the end marker.
  EXPECT_EQ(client.log->cancels, 1);
}

// UnrealizedPnL maps to open_pl and RealizedPnL to day_closed_pl; settled_funds, day_net_pl and
// day_open_pl stay unset without rows of their own.
TEST(FetchAccountMetrics, ReadsThePnLTagsWhenTheyArrive) {
  ScriptedTwsApi client;
  client.summary.replies = {row("DU111", "UnrealizedPnL", "12.5"), row("DU111", "RealizedPnL", "-3"),
                            tws::AccountSummaryEnd{7}};
  const auto metrics = fetch_account_metrics(client, "DU111");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->open_pl, 12.5);
  EXPECT_EQ(metrics->day_closed_pl, -3);
  EXPECT_EQ(metrics->settled_funds, std::nullopt);
  EXPECT_EQ(metrics->day_net_pl, std::nullopt);
  EXPECT_EQ(metrics->day_open_pl, std::nullopt);
}

// The only DU111 row is non-numeric and the numeric row belongs to DU222, so no metrics result; a
// refused subscription gives none as well.
TEST(FetchAccountMetrics, GivesNoneWithoutANumericRowOfTheAccountOrOnRefusal) {
  ScriptedTwsApi other_account;
  other_account.summary.replies = {row("DU222", "NetLiquidation", "1"), row("DU111", "AccountType", "INDIVIDUAL"),
                                   tws::AccountSummaryEnd{7}};
  EXPECT_EQ(fetch_account_metrics(other_account, "DU111"), std::nullopt);

  ScriptedTwsApi refused;
  refused.summary.refusal = "not connected";
  EXPECT_EQ(fetch_account_metrics(refused, "DU111"), std::nullopt);
}

// Any early end (closed, timed out or malformed) keeps the rows read so far.
TEST(FetchAccountMetrics, KeepsTheRowsReadBeforeAnEarlyEndOrATwsError) {
  for (const auto& end :
       {tws::StreamEnd{tws::StreamEnd::Why::Closed, "closed"}, tws::StreamEnd{tws::StreamEnd::Why::TimedOut, "quiet"},
        tws::StreamEnd{tws::StreamEnd::Why::Malformed, "bad"}}) {
    ScriptedTwsApi client;
    client.summary.replies = {row("DU111", "NetLiquidation", "5")};
    client.summary.end = end;
    const auto metrics = fetch_account_metrics(client, "DU111");
    ASSERT_TRUE(metrics) << end.text;
    EXPECT_EQ(metrics->net_liquidation, 5);
  }
  // An error notice for request 7 stops the read: NetLiquidation from before it is kept,
  // BuyingPower after it is not.
  ScriptedTwsApi failing;
  failing.summary.replies = {row("DU111", "NetLiquidation", "5"), tws::ErrorNotice{7, 321, "bad group"},
                             row("DU111", "BuyingPower", "6")};
  const auto metrics = fetch_account_metrics(failing, "DU111");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->net_liquidation, 5);
  EXPECT_EQ(metrics->stock_buying_power, std::nullopt);
}

// Rows are filtered to DU111 and skipped when flat: a quantity of 0, of -0.0 or unset. A NaN
// quantity is kept because it is not equal to zero.
TEST(FetchPositions, BuildsThePositionsOfTheAccountWithTheirContractsAndSkipsFlatRows) {
  ScriptedTwsApi client;
  tws::Position unset = position("DU111", 9, "UNSET", 1, 1);
  unset.quantity = std::nullopt;
  // TWS lists a written call under the symbol of its underlying.
  tws::Position written_call = position("DU111", 456, "AAPL", -100, 12.5);
  written_call.sec_type = "OPT";
  written_call.local_symbol = "AAPL  240119C00150000";
  written_call.exchange = "AMEX";
  written_call.currency = "USD";
  client.position_rows.replies = {written_call,
                                  position("DU222", 457, "MSFT", 5, 1),
                                  position("DU111", 458, "FLAT", 0, 3),
                                  position("DU111", 459, "NEGZ", -0.0, 3),
                                  unset,
                                  position("DU111", -3, "NAN", std::nan(""), 2),
                                  tws::PositionEnd{},
                                  position("DU111", 460, "LATE", 1, 1)};
  const auto fetched = fetch_positions(client, "DU111");
  ASSERT_TRUE(fetched);
  const auto& positions = *fetched;
  ASSERT_EQ(positions.size(), 2u);
  model::Position want;
  want.uid = "DU111-456";
  want.account_id = "DU111";
  want.symbol = "AAPL";
  want.position_key = model::PositionKey{.instrument_id = "456", .position_code = "AAPL"};
  want.quantity = -100;
  // For quantity -100 and average cost 12.5, cost comes out as 1250 and cost_basis keeps the
  // average cost 12.5.
  want.cost = 1250;
  want.cost_basis = 12.5;
  want.contract = model::Contract{.security_type = "OPT",
                                  .local_symbol = "AAPL  240119C00150000",
                                  .contract_id = 456,
                                  .exchange = "AMEX",
                                  .currency = "USD"};
  EXPECT_EQ(positions[0], want);
  // The uid joins the account and contract id with a dash, so contract id -3 gives "DU111--3".
  EXPECT_EQ(positions[1].uid, "DU111--3");
  // An exchange or currency TWS leaves empty is not set.
  EXPECT_EQ(positions[1].contract, (model::Contract{.security_type = "", .local_symbol = "", .contract_id = -3}));
  EXPECT_TRUE(std::isnan(*positions[1].quantity));
  EXPECT_EQ(client.log->cancels, 1);
}

// Each row lists a case name, a refusal, replies, the stream's end, the expected count (empty when
// the fetch must fail) and the one line a failure must write.
TEST(FetchPositions, OnlyTheEndMarkerEndsAReportAndEveryOtherEndIsAFailureWithOneLine) {
  // A list read part-way would show the positions it missed as closed.
  const struct {
    const char* name;
    std::optional<std::string> refusal;
    std::vector<tws::Reply> replies;
    tws::StreamEnd end;
    std::optional<std::size_t> listed;  // none: the fetch failed with `line`
    const char* line;
  } cases[] = {
      {"the end marker alone: the account is flat", {}, {tws::PositionEnd{}}, {}, 0u, nullptr},
      {"a row of another account, then the end marker",
       {},
       {position("DU222", 1, "A", 5, 1), tws::PositionEnd{}},
       {},
       0u,
       nullptr},
      {"refused",
       "TWS server version 100 has no positions",
       {},
       {},
       {},
       "[ibkr] failed to fetch positions: TWS server version 100 has no positions"},
      {"timed out after a row",
       {},
       {position("DU111", 1, "A", 1, 1)},
       {tws::StreamEnd::Why::TimedOut, "timed out waiting for TWS"},
       {},
       "[ibkr] failed to fetch positions: timed out waiting for TWS"},
      {"cut short by the connection's end",
       {},
       {position("DU111", 1, "A", 1, 1)},
       {tws::StreamEnd::Why::Closed, "TWS closed the connection"},
       {},
       "[ibkr] failed to fetch positions: TWS closed the connection"},
      {"ended by TWS's error",
       {},
       {},
       {tws::StreamEnd::Why::Refused, "TWS error 321: no positions"},
       {},
       "[ibkr] failed to fetch positions: TWS error 321: no positions"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ScriptedTwsApi client;
    // Replaces the whole scripted stream so no value set by an earlier case carries over.
    client.position_rows = {.refusal = row.refusal, .replies = row.replies, .end = row.end};
    CollectedLines lines;
    const auto positions = fetch_positions_or_line(client, "DU111", lines.sink());
    // A result must exist exactly when the case expects a count, and a successful fetch writes no
    // line.
    ASSERT_EQ(positions.has_value(), row.listed.has_value());
    if (positions) {
      EXPECT_EQ(positions->size(), *row.listed);
      EXPECT_TRUE(lines.lines->empty());
    } else {
      EXPECT_EQ(*lines.lines, std::vector<std::string>{row.line});
    }
  }
}

// The status sent before order 1 is paired with it (PreSubmitted becomes PENDING, 0 filled, 10
// remaining). Order 2's later Filled status is not applied, so it is WORKING from its own
// Submitted text. The repeated order 1 is kept as a third entry with the Submitted status of 4
// filled and 6 remaining.
TEST(FetchOpenOrders, PairsStatusesThatArriveFirstAndKeepsEveryAccountAndRepeat) {
  ScriptedTwsApi client;
  client.open_orders.replies = {status(1, "PreSubmitted", 0, 10),
                                open_order(1, "DU111"),
                                open_order(2, "DU222"),
                                status(2, "Filled", 10, 0),
                                tws::ErrorNotice{2, 399, "warning"},
                                status(1, "Submitted", 4, 6),
                                open_order(1, "DU111"),
                                tws::OpenOrderEnd{},
                                open_order(3, "DU111")};
  CollectedLines lines;
  const auto orders = fetch_open_orders(client, lines.sink());
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].status, "PENDING");
  EXPECT_EQ(orders[0].filled_quantity, 0);
  EXPECT_EQ(orders[0].remaining_quantity, 10);
  // Its status came after it: built from the open order alone.
  EXPECT_EQ(orders[1].account, "DU222");
  EXPECT_EQ(orders[1].status, "WORKING");
  EXPECT_EQ(orders[1].filled_quantity, std::nullopt);
  EXPECT_EQ(orders[2].order_id, "1");
  EXPECT_EQ(orders[2].filled_quantity, 4);
  // The error notice with code 399 writes no line.
  EXPECT_TRUE(lines.lines->empty());
}

// TWS reports the orders entered at TWS itself with order id 0; their perm ids tell them apart,
// and never stand for an order of this client whose id is the same number.
TEST(FetchOpenOrders, PairsTheStatusesOfOrdersEnteredAtTwsByPermId) {
  // An order entered at TWS has order id 0 and is told apart by its perm id.
  auto entered = [](std::int64_t perm_id) {
    auto order = open_order(0, "DU111");
    order.perm_id = perm_id;
    return order;
  };
  auto entered_status = [](std::int64_t perm_id, std::string text, double filled, double remaining) {
    auto result = status(0, std::move(text), filled, remaining);
    result.perm_id = perm_id;
    return result;
  };
  ScriptedTwsApi client;
  // Statuses for perm ids 9001 and 9002 belong to the id-0 orders, while the Filled status has
  // order id 9001 and so pairs only with this client's order 9001, even though one perm id is the
  // same number.
  client.open_orders.replies = {entered_status(9001, "Submitted", 4, 6),
                                entered_status(9002, "PreSubmitted", 0, 10),
                                status(9001, "Filled", 10, 0),
                                entered(9001),
                                entered(9002),
                                open_order(9001, "DU111"),
                                tws::OpenOrderEnd{}};
  // Order id, chain id, status and filled quantity of each order.
  using Seen = std::tuple<std::string, std::string, std::string, double>;
  std::vector<Seen> seen;
  // Called without a line sink.
  for (const auto& order : fetch_open_orders(client)) {
    seen.emplace_back(order.order_id.value_or(""), order.order_chain_id.value_or(""), order.status.value_or(""),
                      order.filled_quantity.value_or(-1));
  }
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {"0", "9001", "WORKING", 4}, {"0", "9002", "PENDING", 0}, {"9001", "9001", "FILLED", 10}}));
}

// A refused subscription gives an empty list and one line with the client's text, while a
// malformed end after one order keeps that order.
TEST(FetchOpenOrders, ARefusalGivesAnEmptyListAndOneLineAnEarlyEndTheOrdersSoFar) {
  ScriptedTwsApi refused;
  refused.open_orders.refusal = "Broken pipe (os error 32)";
  CollectedLines lines;
  EXPECT_TRUE(fetch_open_orders(refused, lines.sink()).empty());
  EXPECT_EQ(*lines.lines, std::vector<std::string>{"[ibkr] failed to fetch open orders: Broken pipe (os error 32)"});

  ScriptedTwsApi cut;
  cut.open_orders.replies = {open_order(1, "DU111")};
  cut.open_orders.end = {tws::StreamEnd::Why::Malformed, "bad frame"};
  EXPECT_EQ(fetch_open_orders(cut).size(), 1u);
}

}  // namespace
}  // namespace kestrune::ibkr::testing
