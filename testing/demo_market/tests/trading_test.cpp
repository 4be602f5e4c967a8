// Trading on the demo market through the real dxTrade client: what the market pushes is
// what the client decodes into broker events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "market_session.h"

namespace kestrune::demo_market::testing {
namespace {

using broker::event::AccountMetrics;
using broker::event::Orders;
using broker::event::Positions;
using broker::event::PriceUpdate;

// The order id of a placing's reply, {"orderId":N}.
std::string placed_id(const broker::Result<std::string>& reply) {
  // A refused order becomes text that matches no order id, so the waits that follow fail on their
  // timeout. For {"orderId":42}, dump gives "42".
  if (!reply) return "refused: " + reply.error().text();
  return nlohmann::json::parse(*reply).at("orderId").dump();
}

// The pointer points into orders and is valid only while that event lives; nullptr when the id is
// absent.
const model::Order* find_order(const Orders& orders, const std::string& id) {
  for (const auto& order : orders.orders) {
    if (order.order_id == id) return &order;
  }
  return nullptr;
}

// Captures id and status by value, so the predicate stays valid after the caller's strings are
// gone.
std::function<bool(const Orders&)> order_has_status(const std::string& id, const std::string& status) {
  return [id, status](const Orders& orders) {
    const auto* order = find_order(orders, id);
    return order && order->status == status;
  };
}

// nullptr means the symbol has no position, which the tests use to see a position closed.
const model::Position* find_position(const std::vector<model::Position>& positions, const std::string& symbol) {
  for (const auto& position : positions) {
    if (position.symbol == symbol) return &position;
  }
  return nullptr;
}

using TradingTest = MarketSession;

TEST_F(TradingTest, ConnectFindsThePaperAccountWithItsPositionsMetricsAndLocateDesk) {
  EXPECT_EQ(state.current_account_id(), "10001");
  ASSERT_TRUE(state.current_account);
  EXPECT_EQ(state.current_account->paper_money, true);
  ASSERT_EQ(state.positions.size(), 2u);
  EXPECT_EQ(state.positions[0].symbol, "AAPL");
  EXPECT_EQ(state.positions[0].quantity, 100.0);
  EXPECT_EQ(state.positions[0].cost_basis, 189.5);
  EXPECT_EQ(state.positions[1].symbol, "MSFT");
  ASSERT_TRUE(state.metrics && state.metrics->equity);
  EXPECT_NEAR(*state.metrics->equity, 25'000.0, 500.0);
  EXPECT_EQ(state.instruments.size(), 5u);
  EXPECT_EQ(state.short_locate_destinations, std::vector<std::string>{"DEMO_SHORT_LOCATE"});
  EXPECT_TRUE(state.orders.empty());
}

// Twenty quotes at 10 ms ticks; every one must be MSFT, and more than one distinct last price
// shows that the quotes move.
TEST_F(TradingTest, OnlySubscribedSymbolsGetQuotesAndTheyMove) {
  ASSERT_TRUE(broker->subscribe_quotes({"MSFT"}));
  std::set<double> marks;
  std::set<std::string> symbols;
  for (int i = 0; i < 20; ++i) {
    const auto update = next<PriceUpdate>([](const PriceUpdate&) { return true; });
    ASSERT_TRUE(update) << "quote " << i;
    const auto& quote = update->quote;
    symbols.insert(quote.symbol);
    ASSERT_TRUE(quote.bid && quote.ask && quote.last && quote.timestamp);
    EXPECT_LT(*quote.bid, *quote.ask);
    marks.insert(*quote.last);
  }
  EXPECT_EQ(symbols, std::set<std::string>{"MSFT"});
  EXPECT_GT(marks.size(), 1u);
}

// A limit of 1000 crosses the ask, so the order fills after the 40 ms fill delay.
TEST_F(TradingTest, AMarketableOrderWorksThenFillsAndThePositionAndMetricsFollow) {
  const std::string buy =
      placed_id(broker->place_order("AAPL", "BUY", "LIMIT", 10, 1000.0, std::nullopt, "DAY", std::nullopt, "7"));
  ASSERT_TRUE(next<Orders>(order_has_status(buy, "WORKING")));
  const auto bought = next<Orders>(order_has_status(buy, "FILLED"));
  ASSERT_TRUE(bought);
  const model::Order& buy_fill = *find_order(*bought, buy);
  EXPECT_EQ(buy_fill.side, "BUY");
  EXPECT_EQ(buy_fill.instrument, "AAPL");
  EXPECT_EQ(buy_fill.filled_quantity, 10.0);
  EXPECT_EQ(buy_fill.version, 2);
  ASSERT_TRUE(buy_fill.average_price);
  // Filled at the ask, well inside the limit.
  EXPECT_LT(*buy_fill.average_price, 1000.0);
  // The new basis weights the seeded 100 at 189.5 with the 10 bought. At a fill of 190: (18950 +
  // 1900) / 110 = 189.545.
  const double basis = (100 * 189.5 + 10 * *buy_fill.average_price) / 110;

  // Waits past Positions events that still show the old quantity of 100.
  const auto longer = next<Positions>([](const Positions& p) {
    const auto* aapl = find_position(p.positions, "AAPL");
    return aapl && aapl->quantity == 110.0;
  });
  ASSERT_TRUE(longer);
  EXPECT_NEAR(*find_position(longer->positions, "AAPL")->cost_basis, basis, 1e-9);

  // Selling it all realises the difference and ends the position.
  const std::string sell =
      placed_id(broker->place_order("AAPL", "SELL", "MARKET", 110, std::nullopt, std::nullopt, "DAY", "CLOSING", "7"));
  const auto sold = next<Orders>(order_has_status(sell, "FILLED"));
  ASSERT_TRUE(sold);
  const model::Order& sell_fill = *find_order(*sold, sell);
  EXPECT_EQ(sell_fill.side, "SELL");
  EXPECT_EQ(sell_fill.legs.value().at(0).position_effect, "CLOSING");
  const auto flat = next<Positions>([](const Positions& p) { return !find_position(p.positions, "AAPL"); });
  ASSERT_TRUE(flat);
  EXPECT_TRUE(find_position(flat->positions, "MSFT"));
  // Takes the first metrics event after the position is gone.
  const auto metrics = next<AccountMetrics>([](const AccountMetrics&) { return true; });
  ASSERT_TRUE(metrics && metrics->metrics.day_closed_pl);
  EXPECT_EQ(metrics->account_id, "10001");
  // Reported in cents.
  EXPECT_NEAR(*metrics->metrics.day_closed_pl, 110 * (*sell_fill.average_price - basis), 0.005);
}

TEST_F(TradingTest, AnOrderAwayFromTheQuoteKeepsWorkingUntilCancelled) {
  const std::string order =
      placed_id(broker->place_order("AAPL", "BUY", "LIMIT", 10, 1.0, std::nullopt, "DAY", std::nullopt, "7"));
  ASSERT_TRUE(next<Orders>(order_has_status(order, "WORKING")));
  // Well past the fill delay, with prices ticking, it has not filled.
  EXPECT_FALSE(next<Orders>(order_has_status(order, "FILLED"), 200ms));

  ASSERT_TRUE(broker->cancel_order("10001", order));
  const auto cancelled = next<Orders>(order_has_status(order, "CANCELLED"));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(find_order(*cancelled, order)->version, 2);
  EXPECT_EQ(find_order(*cancelled, order)->filled_quantity, 0.0);

  // Cancelling an order that is already cancelled is refused by the platform with HTTP 400.
  const auto again = broker->cancel_order("10001", order);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().text().find("Cancel rejected: HTTP 400"), std::string::npos) << again.error().text();
}

TEST_F(TradingTest, ClosingAPositionSellsItAtTheQuote) {
  ASSERT_TRUE(broker->close_position("MSFT-10001", "MSFT"));
  const auto flat = next<Positions>([](const Positions& p) { return !find_position(p.positions, "MSFT"); });
  ASSERT_TRUE(flat);
  EXPECT_EQ(find_position(flat->positions, "AAPL")->quantity, 100.0);
  // There is no TSLA position, so closing it fails.
  EXPECT_FALSE(broker->close_position("TSLA-10001", "TSLA"));
}

// A second connect beside the running session must build its state from the market's current
// positions and orders. The GME sell at 500 rests above the quote.
TEST_F(TradingTest, ANewConnectionStartsFromTheMarketAsItStands) {
  const std::string buy =
      placed_id(broker->place_order("TSLA", "BUY", "MARKET", 5, std::nullopt, std::nullopt, "DAY", std::nullopt, "10"));
  const std::string resting =
      placed_id(broker->place_order("GME", "SELL", "LIMIT", 7, 500.0, std::nullopt, "DAY", std::nullopt, "8"));
  ASSERT_TRUE(next<Orders>(order_has_status(buy, "FILLED")));

  config::Config config;
  config.broker.base_url = market.fake().base_url();
  const auto again = dxtrade::connect::dxtrade_connect(config, store, fast_connect());
  ASSERT_TRUE(again) << again.error().text();
  const auto& positions = again->state.positions;
  ASSERT_TRUE(find_position(positions, "TSLA"));
  EXPECT_EQ(find_position(positions, "TSLA")->quantity, 5.0);
  EXPECT_EQ(find_position(positions, "AAPL")->quantity, 100.0);
  // Wraps the connect state's orders in an Orders event so that find_order can be reused.
  const Orders orders{"10001", again->state.orders};
  EXPECT_EQ(find_order(orders, buy)->status, "FILLED");
  EXPECT_EQ(find_order(orders, resting)->status, "WORKING");
}

// Each case must be refused with HTTP 400: an unknown symbol, an unknown order type, a LIMIT with
// no limit, and a STOP_MARKET with no price passed.
TEST_F(TradingTest, OrdersTheMarketCannotTakeAreRefused) {
  struct Case {
    std::string symbol;
    std::string type;
    std::optional<double> limit;
  };
  for (const auto& c : {Case{"NOPE", "LIMIT", 10.0}, Case{"AAPL", "ICEBERG", 10.0}, Case{"AAPL", "LIMIT", std::nullopt},
                        Case{"AAPL", "STOP_MARKET", std::nullopt}}) {
    const auto reply = broker->place_order(c.symbol, "BUY", c.type, 1, c.limit, std::nullopt, "DAY", std::nullopt, {});
    ASSERT_FALSE(reply) << c.symbol << " " << c.type;
    EXPECT_NE(reply.error().text().find("Order rejected: HTTP 400"), std::string::npos) << reply.error().text();
  }
}

}  // namespace
}  // namespace kestrune::demo_market::testing
