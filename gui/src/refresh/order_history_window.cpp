/*
 * Finds where the local day began: now cut to whole milliseconds, the zone's local date at now,
 * then that date's midnight turned back into UTC through the zone's offset.
 */
#include "refresh/order_history_window.h"

namespace kestrune::refresh {

OrderHistoryWindow order_history_window(std::chrono::system_clock::time_point now, const date::time_zone& zone) {
  const auto now_ms = std::chrono::floor<std::chrono::milliseconds>(now);
  const std::int64_t to_ms = now_ms.time_since_epoch().count();

  const auto today = date::floor<date::days>(zone.to_local(now_ms));
  const date::local_seconds midnight{today};
  const date::local_info found = zone.get_info(midnight);
  // The zone skipped that midnight, so the span instead ends at now and reaches back a fixed
  // length.
  if (found.result == date::local_info::nonexistent) return {to_ms - midnight_fallback_span_ms, to_ms};

  // When the local clock ran through midnight twice, `first` holds the earlier offset.
  const date::sys_seconds instant{midnight.time_since_epoch() - found.first.offset};
  // Subtracting the offset gives UTC: with an offset of -5 h, local 00:00 becomes 05:00 UTC on the
  // same date.
  const auto from = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
  return {from.count(), to_ms};
}

}  // namespace kestrune::refresh
