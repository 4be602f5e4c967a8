/*
 * Makes the three broker calls one after another on the calling thread; each failure becomes one
 * prefixed line, and the list it would have filled stays absent.
 */
#include "refresh/run_refresh.h"

#include <chrono>
#include <string>

#include "refresh/order_history_window.h"

namespace kestrune::refresh {
namespace {

// Without a sink the failure is dropped without a trace; the list is absent in either case.
template <class T>
std::optional<T> value_or_line(broker::Result<T> answer, std::string_view failure, const LineSink& lines) {
  if (answer) return std::move(*answer);
  if (lines) lines(std::string(failure) + answer.error().text());
  return std::nullopt;
}

}  // namespace

RefreshResult run_refresh(broker::Broker& broker, const LineSink& lines) {
  RefreshResult result;
  result.positions = value_or_line(broker.get_positions(), "[refresh] get_positions failed: ", lines);
  result.orders = value_or_line(broker.get_orders(), "[refresh] get_orders failed: ", lines);

  // Now is read only after both lists have come back, so the window's end is later than both
  // reads.
  const auto window = order_history_window(std::chrono::system_clock::now(), *date::locate_zone("America/New_York"));
  // Only a failure matters here; a successful request hands back nothing to keep.
  if (auto requested = broker.request_order_history(window.from_ms, window.to_ms); !requested && lines) {
    lines("[refresh] request_order_history failed: " + requested.error().text());
  }
  return result;
}

}  // namespace kestrune::refresh
