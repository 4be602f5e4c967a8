#include "app/state_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/setup_app.h"
#include "dispatcher_fixture.h"
#include "fake_broker/fake_broker.h"

namespace kestrune::app {
namespace {

// A state with something in every written member, and internal parts that must not show.
state::AppState filled_state() {
  state::AppState s;
  model::Account a1;
  a1.id = "A1";
  a1.account_code = "ACC-1";
  a1.paper_money = true;
  a1.cash_type = "MARGIN";
  a1.trade_asset_types = std::vector<std::string>{"STOCK"};
  a1.currency = "USD";
  model::Account b2;
  b2.id = "B2";
  s.current_account = a1;
  s.accounts = {a1, b2};

  model::AccountMetrics metrics;
  metrics.available_funds = 100.0;
  metrics.equity = 2.5e-7;
  metrics.net_liquidation = 1e16;
  s.metrics = metrics;

  model::Position position;
  position.uid = "P1";
  position.account_id = "A1";
  position.position_key = model::PositionKey{"7", "PC-7"};
  position.quantity = -10.0;
  position.cost = 1234.5;
  position.time = 1700000000000;
  position.take_profit = nlohmann::json::parse(R"({"b":1,"a":2.0})");
  position.symbol = "AAPL";
  s.positions = {position};

  model::Order order;
  order.order_id = "O1";
  order.version = 3;
  order.client_order_id = "\xC3\xA9/x";
  order.order_type = "LIMIT";
  order.instrument = "AAPL";
  order.status = "WORKING";
  order.final_status = false;
  order.side = "BUY";
  order.legs = std::vector<model::OrderLeg>{};
  order.quantity = 5.0;
  order.limit_price = 150.25;
  order.reject_reason = "say \"hi\"\\\n";
  order.created_time = 123;
  s.orders = {order};

  model::Instrument instrument;
  instrument.id = "7";
  instrument.symbol = "AAPL";
  instrument.additional_fields = broker::TextMap{{"EASY_TO_BORROW", "true"}};
  s.instruments = {instrument};

  model::PriceQuote quote;
  quote.symbol = "AAPL";
  quote.bid = 150.0;
  quote.ask = 150.5;
  quote.last = std::numeric_limits<double>::quiet_NaN();
  quote.timestamp = 1700000000123;
  s.prices["AAPL"] = quote;

  model::ShortLocateRequest locate;
  locate.id = "L1";
  locate.symbol = "GME";
  locate.requested_quantity = 100;
  locate.destination = "LOC1";
  locate.status = model::ShortLocateStatus::Quoted;
  locate.quote = model::ShortLocateQuote{100, 0.05, 5.0, "2025-01-15T15:00:00Z"};
  locate.created_at = "2025-01-15T14:59:00Z";
  s.short_locate_requests = {locate};

  s.short_locate_destinations = {"LOC1"};
  s.user_settings = {{"k", "v"}};
  return s;
}

// The AppState form of filled_state(), written out by hand from the form's tables.
const std::string filled_state_json =
    R"({"current_account":{"id":"A1","accountCode":"ACC-1","paperMoney":true,"cashType":"MARGIN",)"
    R"("tradeAssetTypes":["STOCK"],"currency":"USD"},)"
    R"("accounts":[{"id":"A1","accountCode":"ACC-1","paperMoney":true,"cashType":"MARGIN",)"
    R"("tradeAssetTypes":["STOCK"],"currency":"USD"},)"
    R"({"id":"B2","accountCode":null,"paperMoney":null,"cashType":null,"tradeAssetTypes":null,"currency":null}],)"
    R"("metrics":{"availableFunds":100.0,"openPl":null,"equity":2.5e-7,"initialMargin":null,)"
    R"("maintenanceMargin":null,"netLiquidation":1e+16,"cashWithoutLoan":null,"stockBuyingPower":null,)"
    R"("settledFunds":null,"dayClosedPl":null,"dayNetPl":null,"dayOpenPl":null},)"
    R"("positions":[{"uid":"P1","accountId":"A1","positionKey":{"instrumentId":"7","positionCode":"PC-7"},)"
    R"("quantity":-10.0,"cost":1234.5,"costBasis":null,"openCost":null,"marginRate":null,)"
    R"("time":1700000000000,"modifiedTime":null,"userLogin":null,"takeProfit":{"a":2.0,"b":1},)"
    R"("stopLoss":null,"symbol":"AAPL"}],)"
    R"("orders":[{"account":null,"orderId":"O1","orderCode":null,"version":3,"clientOrderId":"é/x",)"
    R"("actionCode":null,"legCount":null,"type":"LIMIT","instrument":"AAPL","status":"WORKING",)"
    R"("finalStatus":false,"side":"BUY","tif":null,"legs":[],"issueTime":null,"transactionTime":null,)"
    R"("orderChainId":null,"quantity":5.0,"limitPrice":150.25,"averagePrice":null,"filledQuantity":null,)"
    R"("remainingQuantity":null,"rejectReason":"say \"hi\"\\\n","timeInForce":null}],)"
    R"("instruments":[{"id":"7","symbol":"AAPL","description":null,"type":null,"subtype":null,)"
    R"("currency":null,"currencyPrecision":null,"precision":null,"pipsSize":null,"quantityIncrement":null,)"
    R"("quantityPrecision":null,"priceIncrement":null,"lotSize":null,"multiplier":null,"open":null,)"
    R"("tradingHours":null,"additionalFields":{"EASY_TO_BORROW":"true"}}],)"
    R"("prices":{"AAPL":{"symbol":"AAPL","bid":150.0,"ask":150.5,"last":null,"timestamp":1700000000123,)"
    R"("volume":null}},)"
    R"("connected":false,"status":"Disconnected",)"
    R"("short_locate_requests":[{"id":"L1","symbol":"GME","requestedQuantity":100,"destination":"LOC1",)"
    R"("status":"QUOTED","quote":{"availableQuantity":100,"ratePerShare":0.05,"totalCost":5.0,)"
    R"("expiresAt":"2025-01-15T15:00:00Z"},"createdAt":"2025-01-15T14:59:00Z"}]})";

using GetState = DispatcherFixture;

TEST_F(GetState, BeforeAnyConnectHoldsNothing) {
  EXPECT_EQ(outcome_of("get_state"),
            CommandOutcome(R"({"connected":false,"account":null,"broker":null,"state":null})"));
}

// The broker is the connection's own, whatever the configuration says since: a page loaded
// during the connection names it and keeps Cancel off the orders its broker cannot cancel.
TEST_F(GetState, WritesTheHeldStateWithItsCurrentAccountAndTheConnectedBroker) {
  gui->connected.store(true);
  gui->state.store(filled_state());
  gui->broker.store(std::make_shared<fake_broker::FakeBroker>(fake_broker::FakeBrokerOptions{.name = "ibkr"}));
  config::Config saved;
  saved.broker.broker_type = config::BrokerType::Dxtrade;
  gui->config.store(saved);
  EXPECT_EQ(outcome_of("get_state"),
            CommandOutcome(R"({"connected":true,"account":"A1","broker":"ibkr","state":)" + filled_state_json + "}"));
}

TEST_F(GetState, AfterADisconnectTheLastStateStays) {
  gui->state.store(filled_state());  // connected stays false, as a disconnect leaves it
  const auto reply = outcome_of("get_state");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(
      reply->starts_with(R"({"connected":false,"account":"A1","broker":null,"state":{"current_account":{"id":"A1")"));
}

TEST_F(GetState, AStateWithoutACurrentAccountGivesANullAccount) {
  gui->connected.store(true);
  state::AppState fresh;
  fresh.accounts = filled_state().accounts;
  gui->state.store(fresh);
  const auto reply = outcome_of("get_state");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->starts_with(
      R"({"connected":true,"account":null,"broker":null,"state":{"current_account":null,"accounts":[{)"));
}

using CloseWindow = DispatcherFixture;

TEST_F(CloseWindow, ClosesTheCallingWindow) {
  EXPECT_EQ(outcome_of("close_window"), CommandOutcome("null"));
  EXPECT_EQ(main_window->close_requests(), 1);
}

TEST_F(CloseWindow, AWindowThatIsGoneIsAnError) {
  dispatcher.dispatch(Invocation{"close_window", "{}", "other", replies.sink("other")});
  ASSERT_TRUE(replies.wait_for(1));
  EXPECT_EQ(replies.replies()[0].outcome, CommandOutcome(std::unexpected("No window labelled \"other\" to close")));
  EXPECT_EQ(main_window->close_requests(), 0);
}

TEST(SetupApp, TitlesTheMainWindowAndHoldsTheConfig) {
  FakeApp app;
  auto main_window = app.add_window("main");
  config::Config config;
  config.broker.base_url = "https://demo.example";
  const auto gui = setup_app(app, config);
  EXPECT_EQ(main_window->titles(), std::vector<std::string>{"kestrune v0.9.360 (6059ce93)"});
  EXPECT_EQ(gui->config.load(), config);
  EXPECT_FALSE(gui->connected.load());
  EXPECT_EQ(gui->state.load(), std::nullopt);
  EXPECT_EQ(gui->broker.load(), nullptr);
  EXPECT_FALSE(gui->stop_flag.load().stop_requested());
}

TEST(SetupApp, WithoutAMainWindowStillBuildsTheState) {
  FakeApp app;
  auto other = app.add_window("other");
  const auto gui = setup_app(app, std::nullopt);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->config.load(), std::nullopt);
  EXPECT_TRUE(other->titles().empty());
}

}  // namespace
}  // namespace kestrune::app
