/*
 * Checks the account book in two ways. Parameterised fills on one symbol are checked against the
 * expected quantity, average price and realised profit. A long and a short, marked away from their
 * fills, are checked for cash, equity, open profit, margin, available funds and buying power.
 */
#include "demo_market/account_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::demo_market {
namespace {

struct Fill {
  double quantity;
  double price;
};

struct BookCase {
  std::string name;
  std::vector<Fill> fills;
  double quantity;  // 0: the position is gone
  double average_price;
  double realised;
};

// Named in test output by its name alone.
void PrintTo(const BookCase& c, std::ostream* out) { *out << c.name; }

class AccountBookFills : public ::testing::TestWithParam<BookCase> {};

TEST_P(AccountBookFills, AverageAndRealisedFollowTheFills) {
  const BookCase& c = GetParam();
  AccountBook book(10'000.0);
  // Every fill goes to XYZ with instrument id 1, so each case is the history of a single position.
  for (const Fill& fill : c.fills) book.apply_fill("XYZ", 1, fill.quantity, fill.price);
  const BookPosition* position = book.position("XYZ");
  if (c.quantity == 0.0) {
    EXPECT_EQ(position, nullptr);
  } else {
    ASSERT_NE(position, nullptr);
    EXPECT_DOUBLE_EQ(position->quantity, c.quantity);
    EXPECT_DOUBLE_EQ(position->average_price, c.average_price);
  }
  // The mark function returns 0 for every symbol, and only the realised day profit is read from
  // the metrics.
  EXPECT_DOUBLE_EQ(book.metrics([](std::string_view) { return 0.0; }).day_closed_pl, c.realised);
}

// Selling 40 bought at 10 for 12 realises 40 x 2 = 80 and keeps the average of 10. Selling 150
// closes the 100 for a gain of 200 and opens a short of 50 at the fill price. Covering 30 at 25
// against a short average of 20 loses 30 x 5 = 150.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountBookFills,
    ::testing::Values(BookCase{"AddingAveragesThePrice", {{100, 10}, {100, 12}}, 200, 11, 0},
                      BookCase{"ReducingALongKeepsItsAverage", {{100, 10}, {-40, 12}}, 60, 10, 80},
                      BookCase{"SellingThroughALongOpensAShortAtTheFill", {{100, 10}, {-150, 12}}, -50, 12, 200},
                      BookCase{"CoveringAShortAtALowerPriceGains", {{-100, 20}, {100, 15}}, 0, 0, 500},
                      BookCase{"CoveringPartOfAShortHigherLoses", {{-100, 20}, {30, 25}}, -70, 20, -150},
                      BookCase{"AddingToAShortAveragesThePrice", {{-100, 20}, {-100, 22}}, -200, 21, 0}),
    [](const auto& row) { return row.param.name; });

TEST(AccountBookMetrics, EquityAndOpenProfitFollowTheMarks) {
  AccountBook book(10'000.0);
  book.apply_fill("LONG", 1, 100, 10.0);   // cash 9000
  book.apply_fill("SHORT", 2, -50, 20.0);  // cash 10000
  const auto metrics = book.metrics([](std::string_view symbol) { return symbol == "LONG" ? 11.0 : 18.0; });
  EXPECT_DOUBLE_EQ(metrics.cash, 10'000.0);
  // Equity is cash plus the long's value at its mark (100 x 11) minus the short's value at its
  // mark (50 x 18).
  EXPECT_DOUBLE_EQ(metrics.equity, 10'000.0 + 1'100.0 - 900.0);
  EXPECT_DOUBLE_EQ(metrics.open_pl, 100.0 + 100.0);
  // Margin is half the gross value of both positions, 2000 / 2 = 1000, and buying power is twice
  // the available funds.
  EXPECT_DOUBLE_EQ(metrics.initial_margin, (1'100.0 + 900.0) / 2);
  EXPECT_DOUBLE_EQ(metrics.available_funds, metrics.equity - metrics.initial_margin);
  EXPECT_DOUBLE_EQ(metrics.stock_buying_power, 2 * metrics.available_funds);
}

}  // namespace
}  // namespace kestrune::demo_market
