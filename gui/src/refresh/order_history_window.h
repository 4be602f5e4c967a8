#pragma once
// The span of the trading day's order history: from today's midnight in a time zone (US
// Eastern in the product) to now.
#include <date/tz.h>

#include <chrono>
#include <cstdint>

namespace kestrune::refresh {

struct OrderHistoryWindow {
  // Milliseconds since the epoch.
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  friend bool operator==(const OrderHistoryWindow&, const OrderHistoryWindow&) = default;
};

// Used when today's midnight does not exist in the zone (the clock skipped it).
inline constexpr std::int64_t midnight_fallback_span_ms = 64'800'000;

// `to_ms` is `now` cut to whole milliseconds. `from_ms` is today's local midnight, "today"
// being the zone's calendar date at `now`; of two instants with that local time, the
// earlier; with none, `to_ms` less the fallback span.
OrderHistoryWindow order_history_window(std::chrono::system_clock::time_point now, const date::time_zone& zone);

}  // namespace kestrune::refresh
