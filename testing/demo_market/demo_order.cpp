/*
 * Decides whether a working order fills against a quote and at what price: the stop is checked
 * first, then the limit, then the order trades at the side of the quote it meets.
 */
#include "demo_market/demo_order.h"

namespace kestrune::demo_market {

std::optional<double> DemoOrder::fill_price(const Quote& quote) const {
  const bool buy = quantity > 0;
  const double market = buy ? quote.ask : quote.bid;
  // A buy stop at 10.03 against an ask of 10.02 gives nothing, since the ask has not yet risen to
  // the stop.
  if (stop_price && (buy ? market < *stop_price : market > *stop_price)) return std::nullopt;
  if (limit_price && (buy ? market > *limit_price : market < *limit_price)) return std::nullopt;
  return market;
}

}  // namespace kestrune::demo_market
