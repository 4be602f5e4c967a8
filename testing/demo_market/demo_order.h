#pragma once
// One order in the demo market, from its placing to its end.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "demo_market/price_walk.h"

namespace kestrune::demo_market {

struct DemoOrder {
  std::int64_t id = 0;
  std::int64_t instrument_id = 0;
  std::string symbol;
  std::string type;  // MARKET, LIMIT, STOP_MARKET or STOP_LIMIT
  // Negative for a sell, as the platform writes it.
  double quantity = 0.0;
  std::optional<double> limit_price;
  std::optional<double> stop_price;
  std::string time_in_force;
  std::string position_effect;
  std::string status = "WORKING";  // then FILLED or CANCELLED
  std::int64_t version = 1;
  std::optional<double> average_price;
  std::int64_t created_ms = 0;
  std::int64_t modified_ms = 0;
  std::chrono::steady_clock::time_point fillable_at;

  bool working() const { return status == "WORKING"; }
  // The price this order fills at against `quote`, or nothing while the quote does not
  // reach it: a stop must be touched first and a limit must be at or through the side of
  // the quote the order trades against; then it fills at that side (a buy at the ask).
  std::optional<double> fill_price(const Quote& quote) const;
};

}  // namespace kestrune::demo_market
