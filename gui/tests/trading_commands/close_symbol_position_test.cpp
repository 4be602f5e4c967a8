#include "trading/close_symbol_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text/real_format.h"
#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using CloseSymbolPosition = TradingFixture;

std::string close_json(const std::string& symbol, double fraction, const std::string& more = "") {
  return R"({"symbol":")" + symbol + R"(","fraction":)" + text::real_json(fraction) + more + "}";
}

TEST_F(CloseSymbolPosition, ClosesThePositionOrAFractionOfItInWholeShares) {
  const struct {
    double held;
    double fraction;
    const char* side;
    const char* quantity;
  } cases[] = {
      {100, 1.0, "SELL", "100.0"}, {100, 2.5, "SELL", "100.0"}, {100, 0.5, "SELL", "50.0"}, {101, 0.5, "SELL", "51.0"},
      {-75, 0.5, "BUY", "38.0"},   {-75, 1.0, "BUY", "75.0"},   {3, 0.1, "SELL", "1.0"},    {1, 0.5, "SELL", "1.0"},
      {10, 0, "SELL", "1.0"},      {10, -3, "SELL", "1.0"},     {0.4, 0.5, "SELL", "0.4"},  {-0.4, 1.0, "BUY", "0.4"},
      {2.5, 0.5, "SELL", "2.0"},   {7, 0.99, "SELL", "7.0"},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.held) + " x " + std::to_string(row.fraction));
    hold({position("AAPL", row.held)});
    gui->close_watch.store({});  // no earlier close still works
    ASSERT_EQ(outcome_of("close_symbol_position", close_json("AAPL", row.fraction)),
              CommandOutcome("\"fake: order placed\""));
    EXPECT_EQ(broker->calls().back(), "place_order(\"AAPL\", \"" + std::string(row.side) + "\", \"MARKET\", " +
                                          row.quantity + ", None, None, \"DAY\", Some(\"CLOSING\"), None)");
  }
}

TEST_F(CloseSymbolPosition, AFractionThatIsNoNumberClosesOneShare) {
  hold({position("AAPL", 100)});
  connect();
  EXPECT_TRUE(trading::close_symbol_position(
      context, {.symbol = "AAPL", .fraction = std::nan(""), .price = {}, .price_side = {}, .security_type = {}}));
  EXPECT_EQ(broker->calls().back(),
            R"(place_order("AAPL", "SELL", "MARKET", 1.0, None, None, "DAY", Some("CLOSING"), None))");
}

TEST_F(CloseSymbolPosition, SendsALimitOrderAtTheGivenPriceForTheUpperCasedSymbol) {
  hold({position("AAPL", -20)}, {instrument("AAPL", "7")});
  connect();
  ASSERT_TRUE(outcome_of("close_symbol_position", close_json("aapl", 1.0, R"(,"price":151.25)")));
  EXPECT_EQ(broker->calls().back(),
            R"(place_order("AAPL", "BUY", "LIMIT", 20.0, Some(151.25), None, "DAY", Some("CLOSING"), Some("7")))");
}

// The page prices a close from its own view of the position, which right after a fill may be
// flat or on the other side while the state holds the position: a price made for the other
// side is never sent, whether the Close button (whole, offset 0.05) or a close key (whole or
// half) made it. Where the sides agree the price goes out as given; without a price the
// close goes at market whatever the page saw.
TEST_F(CloseSymbolPosition, APriceMadeForTheOtherSideIsRefusedAndNothingIsHeldBack) {
  const struct {
    double held;
    double fraction;
    std::optional<double> price;
    const char* price_side;
    CommandOutcome outcome;
    const char* sent;
  } cases[] = {
      // Long in the state, the page flat or short: it priced a buy at the bid.
      {100, 1.0, 187.5, "BUY", std::unexpected("Position changed, retry"), nullptr},
      {100, 0.5, 187.5, "BUY", std::unexpected("Position changed, retry"), nullptr},
      // Short in the state, the page long: it priced a sell at the ask.
      {-100, 1.0, 188.1, "SELL", std::unexpected("Position changed, retry"), nullptr},
      {-100, 0.5, 188.1, "SELL", std::unexpected("Position changed, retry"), nullptr},
      // The sides agree (a short the page sees flat is bought, as the page priced it).
      {100, 1.0, 188.1, "SELL", "\"fake: order placed\"", R"("SELL", "LIMIT", 100.0, Some(188.1))"},
      {-100, 0.5, 187.5, "BUY", "\"fake: order placed\"", R"("BUY", "LIMIT", 50.0, Some(187.5))"},
      // No price: at market on the state's side.
      {100, 1.0, std::nullopt, "BUY", "\"fake: order placed\"", R"("SELL", "MARKET", 100.0, None)"},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.held) + " priced for " + row.price_side);
    hold({position("AAPL", row.held)});
    gui->close_watch.store({});
    const std::string price = row.price ? text::real_json(*row.price) : "null";
    const std::size_t before = broker->calls().size();
    EXPECT_EQ(outcome_of("close_symbol_position",
                         close_json("aapl", row.fraction,
                                    R"(,"price":)" + price + R"(,"priceSide":")" + row.price_side + R"(")")),
              row.outcome);
    if (!row.sent) {
      EXPECT_EQ(broker->calls().size(), before);
      // The refused close holds nothing back: the next press, priced for the right side, sends it all.
      const char* side = row.held > 0 ? "SELL" : "BUY";
      ASSERT_TRUE(outcome_of("close_symbol_position",
                             close_json("aapl", 1.0, R"(,"priceSide":")" + std::string(side) + R"(","price":150.0)")));
      EXPECT_EQ(broker->calls().back(),
                "place_order(\"AAPL\", \"" + std::string(side) +
                    "\", \"LIMIT\", 100.0, Some(150.0), None, \"DAY\", Some(\"CLOSING\"), None)");
    } else {
      ASSERT_EQ(broker->calls().size(), before + 1);
      EXPECT_EQ(broker->calls().back(),
                std::string("place_order(\"AAPL\", ") + row.sent + R"(, None, "DAY", Some("CLOSING"), None))");
    }
  }
}

TEST_F(CloseSymbolPosition, APriceSideOtherThanBuyOrSellIsRefused) {
  hold({position("AAPL", 100)});
  connect();
  const struct {
    const char* side;
    const char* error;
  } cases[] = {
      {R"("sell")", "Price side must be BUY or SELL"},
      {R"("")", "Price side must be BUY or SELL"},
      {"7", "Invalid argument \"priceSide\" of command close_symbol_position: expected a string, found the number 7"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.side);
    EXPECT_EQ(error_of("close_symbol_position",
                       close_json("AAPL", 1.0, R"(,"price":150,"priceSide":)" + std::string(row.side))),
              row.error);
  }
  EXPECT_TRUE(broker->calls().empty());
}

TEST_F(CloseSymbolPosition, FindsAPositionByItsCodeWhenNoSymbolMatches) {
  hold({position("MSFT", 5, "PC-1"), position(std::nullopt, 8, "PC-2"), position("PC-2", 9)});
  connect();
  ASSERT_TRUE(outcome_of("close_symbol_position", close_json("pc-2", 1.0)));
  // The second position matches by its code before the third is looked at.
  EXPECT_EQ(broker->calls().back(),
            R"(place_order("PC-2", "SELL", "MARKET", 8.0, None, None, "DAY", Some("CLOSING"), None))");
}

// The page prices a close from the first position of the symbol or position code, as the
// close finds it: with two positions of one symbol on opposite sides, or a long known by its
// code alone ahead of a short with that symbol, the close of the first goes out at the first
// press priced for its side, and a price for the other side is refused.
TEST_F(CloseSymbolPosition, ClosesTheFirstPositionOfItsSymbolOrCode) {
  const struct {
    const char* symbol;
    const char* price_side;
    CommandOutcome outcome;
  } cases[] = {
      {"AAPL", "SELL", "\"fake: order placed\""},
      {"AAPL", "BUY", std::unexpected(std::string(trading::priced_for_other_side_text))},
      {"MSFT", "SELL", "\"fake: order placed\""},
      {"MSFT", "BUY", std::unexpected(std::string(trading::priced_for_other_side_text))},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.symbol) + " priced for " + row.price_side);
    hold({position("AAPL", 100, "AAPL"), position("AAPL", -50, "AAPL-2"), position(std::nullopt, 100, "MSFT"),
          position("MSFT", -5, "MSFT-2")});
    gui->close_watch.store({});
    const std::size_t before = broker->calls().size();
    EXPECT_EQ(
        outcome_of("close_symbol_position",
                   close_json(row.symbol, 1.0, R"(,"price":150.0,"priceSide":")" + std::string(row.price_side) + "\"")),
        row.outcome);
    if (row.outcome) {
      ASSERT_EQ(broker->calls().size(), before + 1);
      EXPECT_EQ(broker->calls().back(),
                "place_order(\"" + std::string(row.symbol) +
                    R"(", "SELL", "LIMIT", 100.0, Some(150.0), None, "DAY", Some("CLOSING"), None))");
    } else {
      EXPECT_EQ(broker->calls().size(), before);
    }
  }
}

// TWS lists an option under the symbol of its underlying, and a share held in another
// currency under the symbol of its US listing, before or after the US stock: a close of the
// symbol (a close key, or the US stock row's Close naming its type or contract) sells or buys
// the US stock's own quantity, and a close of another row, or of a symbol held only as other
// contracts or listings, is refused with nothing sent. So is every close of a symbol held in
// more than one US listing, which the program's own order could fill against either.
TEST_F(CloseSymbolPosition, ClosesOnlyTheUsStockOfItsSymbolAndRefusesEveryOtherContractOrListing) {
  const model::Position stock = of_contract(position("AAPL", 100), "STK");
  const model::Position written_call = of_contract(position("AAPL", -5), "OPT");
  const model::Position us = of_listing(position("AAPL", 100), 265598, "USD");
  const model::Position home = of_listing(position("AAPL", 200), 38709539, "CAD");
  const model::Position home_short = of_listing(position("AAPL", -200), 38709539, "CAD");
  const model::Position second_us = of_listing(position("AAPL", 300), 265599, "USD");
  const model::Position third_us = of_listing(position("AAPL", -20), 265600, "USD");
  model::Position call_by_id = written_call;
  call_by_id.contract->contract_id = 700001;
  const CommandOutcome sent = "\"fake: order placed\"";
  const CommandOutcome not_a_stock = std::unexpected(std::string(trading::not_a_stock_text));
  const CommandOutcome held_in_cad = std::unexpected(trading::held_in_other_currency_text("CAD"));
  const std::string us_row = R"(,"securityType":"STK","contractId":265598)";
  const std::string home_row = R"(,"securityType":"STK","contractId":38709539)";
  const std::string second_us_row = R"(,"securityType":"STK","contractId":265599)";
  const CommandOutcome in_two_us_listings = std::unexpected(trading::held_in_us_listings_text(2));
  const struct {
    const char* name;
    std::vector<model::Position> positions;
    // What a row's Close adds to the close key's arguments.
    std::string row;
    CommandOutcome outcome;
  } cases[] = {
      {"option first, close key", {written_call, stock}, "", sent},
      {"option first, stock row", {written_call, stock}, R"(,"securityType":"STK")", sent},
      {"option first, option row", {written_call, stock}, R"(,"securityType":"OPT")", not_a_stock},
      {"stock first, close key", {stock, written_call}, "", sent},
      {"stock first, stock row", {stock, written_call}, R"(,"securityType":"STK")", sent},
      {"stock first, option row", {stock, written_call}, R"(,"securityType":"OPT")", not_a_stock},
      {"a stock of a broker without contracts", {written_call, position("AAPL", 100)}, "", sent},
      {"only the option, close key", {written_call}, "", not_a_stock},
      {"only the option, option row", {written_call}, R"(,"securityType":"OPT")", not_a_stock},
      {"only a future, listed by its code", {of_contract(position(std::nullopt, 2, "AAPL"), "FUT")}, "", not_a_stock},
      {"home listing first, close key", {home, us}, "", sent},
      {"home listing short first, close key", {home_short, us}, "", sent},
      {"home listing first, US row", {home, us}, us_row, sent},
      {"home listing first, home row", {home, us}, home_row, held_in_cad},
      {"US listing first, close key", {us, home}, "", sent},
      {"US listing first, home row", {us, home}, home_row, held_in_cad},
      {"only the home listing, close key", {home}, "", held_in_cad},
      {"only the home listing, home row", {home}, home_row, held_in_cad},
      {"an option ahead of the home listing, close key", {written_call, home}, "", not_a_stock},
      {"an option beside both, option row by its contract",
       {home, call_by_id, us},
       R"(,"securityType":"STK","contractId":700001)",
       not_a_stock},
      {"a row whose contract is no longer listed", {home}, us_row, std::unexpected("No position found for aapl")},
      {"two US listings, close key", {second_us, us}, "", in_two_us_listings},
      {"two US listings, first row", {second_us, us}, second_us_row, in_two_us_listings},
      {"two US listings, second row", {second_us, us}, us_row, in_two_us_listings},
      {"two US listings the other way, close key", {us, second_us}, "", in_two_us_listings},
      {"two US listings the other way, first row", {us, second_us}, us_row, in_two_us_listings},
      {"two US listings, one of them only by its code",
       {second_us, of_listing(position(std::nullopt, 100, "AAPL"), 265598, "USD")},
       "",
       in_two_us_listings},
      {"two US listings beside the home listing, home row", {home, second_us, us}, home_row, held_in_cad},
      {"two US listings beside an option, option row by its contract",
       {second_us, call_by_id, us},
       R"(,"securityType":"STK","contractId":700001)",
       not_a_stock},
      {"three US listings", {us, third_us, second_us}, "", std::unexpected("Held in 3 US listings, use TWS")},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold(row.positions);
    gui->close_watch.store({});
    const std::size_t before = broker->calls().size();
    EXPECT_EQ(outcome_of("close_symbol_position", close_json("aapl", 1.0, row.row)), row.outcome);
    if (row.outcome) {
      ASSERT_EQ(broker->calls().size(), before + 1);
      EXPECT_EQ(broker->calls().back(),
                R"(place_order("AAPL", "SELL", "MARKET", 100.0, None, None, "DAY", Some("CLOSING"), None))");
    } else {
      EXPECT_EQ(broker->calls().size(), before);
    }
  }
}

TEST_F(CloseSymbolPosition, PositionErrorsComeBeforeTheBrokerHandle) {
  EXPECT_EQ(error_of("close_symbol_position", close_json("aapl", 1.0)), "Not connected");

  hold({position("AAPL", 0), position("MSFT", std::nullopt), position("TSLA", 5)});
  EXPECT_EQ(error_of("close_symbol_position", close_json("goog", 1.0)), "No position found for goog");
  EXPECT_EQ(error_of("close_symbol_position", close_json("aapl", 1.0)), "Position for aapl has zero quantity");
  EXPECT_EQ(error_of("close_symbol_position", close_json("msft", 1.0)), "Position for msft has zero quantity");
  EXPECT_EQ(error_of("close_symbol_position", close_json("tsla", 1.0)), "Not connected");

  connect();
  EXPECT_EQ(error_of("close_symbol_position", close_json("goog", 1.0)), "No position found for goog");
  EXPECT_TRUE(broker->calls().empty());
}

TEST_F(CloseSymbolPosition, RefusesAnOrderItCannotSizeOrPrice) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  const struct {
    double held;
    double fraction;
    std::optional<double> price;
    const char* error;
  } cases[] = {
      {nan, 1.0, std::nullopt, "Order quantity must be a positive number, got NaN"},
      {nan, 0.5, std::nullopt, "Order quantity must be a positive number, got NaN"},
      {inf, 1.0, std::nullopt, "Order quantity must be a positive number, got inf"},
      {-inf, 0.5, std::nullopt, "Order quantity must be a positive number, got inf"},
      {100, 1.0, nan, "Limit price must be a finite number, got NaN"},
      {100, 1.0, -inf, "Limit price must be a finite number, got -inf"},
  };
  connect();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.error);
    hold({position("AAPL", row.held)});
    EXPECT_EQ(
        trading::close_symbol_position(
            context,
            {.symbol = "AAPL", .fraction = row.fraction, .price = row.price, .price_side = {}, .security_type = {}}),
        CommandOutcome(std::unexpected(row.error)));
  }
  EXPECT_TRUE(broker->calls().empty());
}

TEST_F(CloseSymbolPosition, ABrokerRefusalIsTheReply) {
  hold({position("AAPL", 10)});
  connect();
  broker->script().place_order.then(std::unexpected(broker::BrokerError::config("Order 9 refused")));
  EXPECT_EQ(error_of("close_symbol_position", close_json("AAPL", 1.0)), "config error: Order 9 refused");
  broker->throw_from("place_order", "boom");
  EXPECT_EQ(error_of("close_symbol_position", close_json("AAPL", 1.0)),
            "Task join error: the job failed with an exception: boom");
}

}  // namespace
}  // namespace kestrune::app
