/*
 * Checks fill_price against one fixed quote for market, limit, stop and stop-limit orders on both
 * sides. Each case is named for the result it expects: a fill price, or no fill.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "demo_market/demo_order.h"

namespace kestrune::demo_market {
namespace {

struct FillCase {
  std::string name;
  double quantity;
  std::optional<double> limit;
  std::optional<double> stop;
  std::optional<double> expected;
};

// Named in test output by its name alone.
void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class FillPrice : public ::testing::TestWithParam<FillCase> {};

// The quote every case meets: bid 10.00, ask 10.02.
TEST_P(FillPrice, AgainstTheQuote) {
  const FillCase& c = GetParam();
  DemoOrder order;
  order.quantity = c.quantity;
  order.limit_price = c.limit;
  order.stop_price = c.stop;
  // Only the quantity's sign and the two prices are set, and type stays empty, so each outcome
  // follows from the prices alone.
  EXPECT_EQ(order.fill_price(Quote{10.00, 10.02, 10.01}), c.expected);
}

// For SellStopAboveTheBidFires, the bid of 10.00 is not above the stop of 10.01, so the order
// fires and fills at the bid. For StopLimitNeedsBoth, the stop of 10.00 is reached, but the ask of
// 10.02 is above the limit of 10.01, so nothing fills; with a limit of 10.05 the order fills at
// the ask.
INSTANTIATE_TEST_SUITE_P(Cases, FillPrice,
                         ::testing::Values(FillCase{"MarketBuyTakesTheAsk", 5, {}, {}, 10.02},
                                           FillCase{"MarketSellTakesTheBid", -5, {}, {}, 10.00},
                                           FillCase{"BuyLimitAtTheAskFillsThere", 5, 10.02, {}, 10.02},
                                           FillCase{"BuyLimitAboveTheAskFillsAtTheAsk", 5, 11.00, {}, 10.02},
                                           FillCase{"BuyLimitBelowTheAskWaits", 5, 10.01, {}, std::nullopt},
                                           FillCase{"SellLimitAtTheBidFillsThere", -5, 10.00, {}, 10.00},
                                           FillCase{"SellLimitAboveTheBidWaits", -5, 10.01, {}, std::nullopt},
                                           FillCase{"BuyStopBelowTheAskFires", 5, {}, 10.02, 10.02},
                                           FillCase{"BuyStopAboveTheAskWaits", 5, {}, 10.03, std::nullopt},
                                           FillCase{"SellStopAboveTheBidFires", -5, {}, 10.01, 10.00},
                                           FillCase{"SellStopBelowTheBidWaits", -5, {}, 9.99, std::nullopt},
                                           FillCase{"StopLimitNeedsBoth", 5, 10.01, 10.00, std::nullopt},
                                           FillCase{"StopLimitWithBothReachedFills", 5, 10.05, 10.00, 10.02}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace kestrune::demo_market
