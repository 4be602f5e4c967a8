#pragma once
// The push reader's health counters and its "[ws/diag]" summary line.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::dxtrade::push_connection {

using MonotonicTime = std::chrono::steady_clock::time_point;

struct WsDiagnostics {
  // Recorded messages by the pause since the previous one: <1 s, 1–5, 5–15, 15–30, 30–60, ≥60.
  std::array<std::uint64_t, 6> gaps{};
  // Recorded messages by label; ordered, so equal counts list by label.
  std::map<std::string, std::uint64_t, std::less<>> type_counts;
  std::uint64_t msgs = 0;
  std::uint64_t bytes = 0;
  std::uint64_t pings = 0;
  MonotonicTime session_start;
  std::optional<MonotonicTime> last_recv;
  std::optional<MonotonicTime> last_send;  // the last pong
};

// Whole seconds from `since` to `now`, rounded down.
std::int64_t whole_seconds(MonotonicTime since, MonotonicTime now);

// Counts one received message at `now`: its pause bucket (when one came before), the
// message, its bytes and, with a label, its label.
void diag_record_message(WsDiagnostics& diagnostics, std::optional<std::string_view> label, std::uint64_t bytes,
                         MonotonicTime now);

// "[ws/diag] {reason} session_age=…s last_recv_age=…s … top_types=[…]": ages are -1 for what
// never happened; at most eight labels, the largest counts first.
std::string format_diag_summary(const WsDiagnostics& diagnostics, std::string_view reason, MonotonicTime now);
void diag_log_summary(const WsDiagnostics& diagnostics, std::string_view reason, MonotonicTime now);

}  // namespace kestrune::dxtrade::push_connection
