#pragma once
// One close this program sent, kept while the reports may not show yet what it does: the
// broker takes a close within milliseconds, but its order, its fill and the position that
// shows the fill reach the program later, and a second close sized from the old position in
// the meantime would sell the position twice.
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::closing {

// The position a close is for: its account and the trader's symbol upper-cased.
struct CloseKey {
  std::string account_id;
  std::string symbol;
  friend auto operator<=>(const CloseKey&, const CloseKey&) = default;
};

struct SentClose {
  std::uint64_t serial = 0;
  // What the close asked for, and whether it sells (a long position) or buys (a short one).
  double quantity = 0.0;
  bool sells = true;
  // The signed position its fill is measured against: the one it was sized from, then the
  // one of the report that showed its fill so far.
  double reference = 0.0;
  // What of its fill a position report has shown.
  double settled = 0.0;
  // Set once the broker took the close, with the id of the order its answer named, if any.
  std::optional<std::chrono::steady_clock::time_point> taken_at;
  std::optional<std::string> order_id;
};

}  // namespace kestrune::closing
