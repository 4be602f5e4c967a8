/*
 * Tests the place_order command against a scripted fake broker that records each call as text.
 * Each test first holds positions and instruments, then connect() attaches the broker. The
 * recorded call shows what the command resolved: the position effect, found in the first stock
 * position of the symbol, and the instrument id, taken from the first instrument of that symbol.
 * Direct calls to trading::place_order take a progress sink and a failures sink, so the lines
 * written can be compared; an empty progress sink writes nothing. Other tests cover validation
 * order, broker refusals, a throwing job, and that the broker runs with no lock held.
 */
#include "trading/place_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using PlaceOrder = TradingFixture;

// Builds a MARKET order for quantity 10, good for the DAY. The text in more is pasted raw before
// the closing brace, so it must begin with a comma.
std::string order_json(const std::string& symbol, const std::string& side, const std::string& more = "") {
  return R"({"symbol":")" + symbol + R"(","side":")" + side + R"(","orderType":"MARKET","quantity":10,"tif":"DAY")" +
         more + "}";
}

TEST_F(PlaceOrder, MarksAnOrderThatReducesTheFirstStockPositionOfItsSymbolAsClosing) {
  // TWS lists an option under the symbol of its underlying, and a share held in CAD under the
  // symbol of its US listing: only the US stock counts.
  hold({position("AAPL", 100), position("TSLA", -50), position("MSFT", 10), position("MSFT", -10),
        position("NOQ", std::nullopt), position("ZERO", 0), position(std::nullopt, 5), position("NAN", std::nan("")),
        of_contract(position("IBM", -5), "OPT"), of_contract(position("IBM", 100), "STK"),
        of_contract(position("OPTS", -5), "OPT"), of_listing(position("RY", -200), 38709539, "CAD"),
        of_listing(position("RY", 100), 4458964, "USD"), of_listing(position("SHOP", 200), 195014116, "CAD")});
  connect();
  // The position effect is "CLOSING" only when the side is exactly "SELL" against a positive
  // quantity, or "BUY" against a negative one. Lower-case "sell" matches neither. A missing, zero
  // or NaN quantity, or no stock position at all, gives None. For IBM the -5 option is skipped and
  // the +100 stock decides. For RY the CAD listing is skipped and the USD +100 decides.
  const struct {
    const char* symbol;
    const char* side;
    const char* effect;
  } cases[] = {
      {"AAPL", "SELL", "Some(\"CLOSING\")"},
      {"AAPL", "BUY", "None"},
      {"AAPL", "sell", "None"},
      {"TSLA", "BUY", "Some(\"CLOSING\")"},
      {"TSLA", "SELL", "None"},
      {"MSFT", "SELL", "Some(\"CLOSING\")"},
      {"MSFT", "BUY", "None"},  // the second MSFT position is never looked at
      {"NOQ", "SELL", "None"},
      {"ZERO", "BUY", "None"},
      {"NAN", "SELL", "None"},
      {"GOOG", "SELL", "None"},
      {"IBM", "SELL", "Some(\"CLOSING\")"},
      {"IBM", "BUY", "None"},
      {"OPTS", "BUY", "None"},
      {"RY", "SELL", "Some(\"CLOSING\")"},
      {"RY", "BUY", "None"},
      {"SHOP", "SELL", "None"},
  };
  // The fake accepts every order, so rows differ only in the effect argument recorded.
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.symbol) + " " + row.side);
    ASSERT_EQ(outcome_of("place_order", order_json(row.symbol, row.side)), CommandOutcome("\"fake: order placed\""));
    // The quantity is recorded as 10.0 with no price or stop. The instrument id is None because no
    // instruments are held.
    EXPECT_EQ(broker->calls().back(), "place_order(\"" + std::string(row.symbol) + "\", \"" + row.side +
                                          "\", \"MARKET\", 10.0, None, None, \"DAY\", " + row.effect + ", None)");
  }
}

TEST_F(PlaceOrder, FindsTheStoredUpperCaseSymbolButSendsTheSymbolAsTyped) {
  // The held position is stored as "AAPL" yet is found for the query "aapl". Of the two AAPL
  // instruments, the first one's id "7" is sent.
  hold({position("AAPL", 100)}, {instrument("MSFT", "1"), instrument("AAPL", "7"), instrument("AAPL", "8")});
  connect();
  ASSERT_TRUE(outcome_of("place_order", R"({"symbol":"aapl","side":"SELL","orderType":"LIMIT","quantity":2.5,)"
                                        R"("price":150,"stopPrice":null,"tif":"GTC"})"));
  // The limit price 150 is sent as Some(150.0), and the symbol goes out lower-case as typed.
  EXPECT_EQ(broker->calls().back(),
            R"(place_order("aapl", "SELL", "LIMIT", 2.5, Some(150.0), None, "GTC", Some("CLOSING"), Some("7")))");
}

TEST_F(PlaceOrder, TheFirstMatchingInstrumentDecidesEvenWithoutAnId) {
  // The first AAPL instrument has no id and still decides, so None is sent rather than the second
  // one's "8".
  hold({}, {instrument("AAPL"), instrument("AAPL", "8")});
  connect();
  ASSERT_TRUE(outcome_of("place_order", order_json("AAPL", "BUY")));
  EXPECT_EQ(broker->calls().back(), R"(place_order("AAPL", "BUY", "MARKET", 10.0, None, None, "DAY", None, None))");
}

TEST_F(PlaceOrder, WritesItsProgressOnlyWhileDebugging) {
  hold({position("AAPL", 100)}, {instrument("AAPL", "7")});
  connect();
  // The broker's reply body comes back as a JSON string, quoted and escaped.
  broker->script().place_order.then(std::string("{\"orderId\":1}"));
  const PlaceOrderArgs args{.symbol = "aapl",
                            .side = "SELL",
                            .order_type = "LIMIT",
                            .quantity = 100,
                            .price = 150,
                            .stop_price = std::nullopt,
                            .tif = "DAY"};
  LineLog lines;
  // With progress on, three lines are written in order: the arguments, then the resolved
  // instrument id and position effect, then the success body.
  EXPECT_EQ(trading::place_order(context, args, {.progress = lines.sink(), .failures = lines.sink()}),
            CommandOutcome(R"("{\"orderId\":1}")"));
  EXPECT_EQ(
      lines.lines(),
      (std::vector<std::string>{
          "[order] place_order: symbol=aapl side=SELL type=LIMIT qty=100 price=Some(150.0) stop=None tif=DAY",
          R"([order] instrument_id=Some("7") position_effect=Some("CLOSING"))", R"([order] success: {"orderId":1})"}));

  LineLog debug_off;
  // An empty progress sink writes nothing on success. The failures sink stays empty because
  // nothing failed.
  EXPECT_TRUE(trading::place_order(context, args, {.progress = {}, .failures = debug_off.sink()}));
  EXPECT_TRUE(debug_off.lines().empty());
}

TEST_F(PlaceOrder, ABrokerRefusalIsWrittenEvenWithDebuggingOff) {
  connect();
  // The broker error takes the prefix "HTTP error: ", both in the outcome and in the "[order]
  // FAILED:" line.
  broker->script().place_order.then(std::unexpected(broker::BrokerError::http("Order rejected: HTTP 400 no funds")));
  LineLog lines;
  const PlaceOrderArgs args{.symbol = "AAPL",
                            .side = "BUY",
                            .order_type = "MARKET",
                            .quantity = 0.5,
                            .price = std::nullopt,
                            .stop_price = std::nullopt,
                            .tif = "DAY"};
  EXPECT_EQ(trading::place_order(context, args, {.progress = {}, .failures = lines.sink()}),
            CommandOutcome(std::unexpected("HTTP error: Order rejected: HTTP 400 no funds")));
  EXPECT_EQ(lines.lines(), std::vector<std::string>{"[order] FAILED: HTTP error: Order rejected: HTTP 400 no funds"});
}

TEST_F(PlaceOrder, WithoutABrokerItLooksTheStateUpAndAnswersNotConnected) {
  LineLog lines;
  const PlaceOrderArgs args{.symbol = "AAPL",
                            .side = "BUY",
                            .order_type = "MARKET",
                            .quantity = 1,
                            .price = std::nullopt,
                            .stop_price = std::nullopt,
                            .tif = "DAY"};
  // With no broker the positions and instruments are still looked up, so both progress lines are
  // written. No FAILED line follows the "Not connected" answer.
  EXPECT_EQ(trading::place_order(context, args, {.progress = lines.sink(), .failures = lines.sink()}),
            CommandOutcome(std::unexpected("Not connected")));
  EXPECT_EQ(lines.lines(),
            (std::vector<std::string>{
                "[order] place_order: symbol=AAPL side=BUY type=MARKET qty=1 price=None stop=None tif=DAY",
                "[order] instrument_id=None position_effect=None"}));
}

// Quantity must be finite and above zero; -0.0 is refused and printed as "-0". A given limit or
// stop price must be finite. A refusal writes to neither sink.
TEST_F(PlaceOrder, RefusesQuantitiesAndPricesThatAreNoOrderBeforeAnythingElse) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  const struct {
    double quantity;
    std::optional<double> price;
    std::optional<double> stop_price;
    const char* error;
  } cases[] = {
      {0, std::nullopt, std::nullopt, "Order quantity must be a positive number, got 0"},
      {-5, 150.0, std::nullopt, "Order quantity must be a positive number, got -5"},
      {-0.0, std::nullopt, std::nullopt, "Order quantity must be a positive number, got -0"},
      {nan, std::nullopt, std::nullopt, "Order quantity must be a positive number, got NaN"},
      {inf, std::nullopt, std::nullopt, "Order quantity must be a positive number, got inf"},
      {-inf, std::nullopt, std::nullopt, "Order quantity must be a positive number, got -inf"},
      {1, nan, std::nullopt, "Limit price must be a finite number, got NaN"},
      {1, inf, std::nullopt, "Limit price must be a finite number, got inf"},
      {1, 150.0, -inf, "Stop price must be a finite number, got -inf"},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.error);
    LineLog lines;
    const PlaceOrderArgs args{.symbol = "AAPL",
                              .side = "SELL",
                              .order_type = "STOP_LIMIT",
                              .quantity = row.quantity,
                              .price = row.price,
                              .stop_price = row.stop_price,
                              .tif = "DAY"};
    EXPECT_EQ(trading::place_order(context, args, {.progress = lines.sink(), .failures = lines.sink()}),
              CommandOutcome(std::unexpected(row.error)));
    EXPECT_TRUE(lines.lines().empty());
  }
  // No row reached the broker.
  EXPECT_TRUE(broker->calls().empty());

  // The checks come before the broker handle is looked at.
  gui->broker.store(nullptr);
  // With the broker handle cleared, the dispatcher still answers with the quantity error, not "Not
  // connected".
  EXPECT_EQ(
      error_of("place_order", R"({"symbol":"AAPL","side":"SELL","orderType":"MARKET","quantity":-5,"tif":"DAY"})"),
      "Order quantity must be a positive number, got -5");
}

TEST_F(PlaceOrder, AJobThatThrowsIsATaskJoinError) {
  connect();
  // throw_from makes the fake throw from place_order. The exception becomes a "Task join error"
  // outcome and, unlike a broker refusal, writes no failure line.
  broker->throw_from("place_order", "socket gone");
  LineLog lines;
  const PlaceOrderArgs args{.symbol = "AAPL",
                            .side = "BUY",
                            .order_type = "MARKET",
                            .quantity = 1,
                            .price = std::nullopt,
                            .stop_price = std::nullopt,
                            .tif = "DAY"};
  EXPECT_EQ(trading::place_order(context, args, {.progress = {}, .failures = lines.sink()}),
            CommandOutcome(std::unexpected("Task join error: the job failed with an exception: socket gone")));
  EXPECT_TRUE(lines.lines().empty());
}

TEST_F(PlaceOrder, HoldsNoLockWhileTheBrokerWorks) {
  hold({position("AAPL", 100)});
  connect();
  // hold parks the fake's place_order until release is called. call sends the command without
  // waiting for its reply.
  broker->hold("place_order");
  call("place_order", order_json("AAPL", "SELL"));
  // Waits until the order is inside the broker, so get_state runs while the order is still open.
  ASSERT_TRUE(broker->wait_for_calls("place_order", 1, std::chrono::seconds(5)));
  // get_state needs the state lock and the connected flag; it answers while the order waits.
  EXPECT_TRUE(outcome_of("get_state"));
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(2));
  // get_state replies before place_order, so it was not blocked behind the waiting order.
  EXPECT_EQ(replies.tags(), (std::vector<std::string>{"get_state", "place_order"}));
}

}  // namespace
}  // namespace kestrune::app
