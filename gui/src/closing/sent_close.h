#pragma once
// One close this program sent, kept until an order report shows its order: the broker takes
// a close within milliseconds, but its order reaches the program later, and a second close
// sized in the meantime would sell the position twice. Once shown, its unfilled part works
// against the position like any seen order, and its fills are fills like any other.
#include <chrono>
#include <compare>
#include <cstddef>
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
  double quantity = 0.0;
  // Set once the broker took the close, with the id of the order its answer named, if any.
  std::optional<std::chrono::steady_clock::time_point> taken_at;
  std::optional<std::string> order_id;
  // How many orders the connection had reported when the close was recorded: an order first
  // reported after that may be this close's own.
  std::size_t orders_seen_before = 0;
};

}  // namespace kestrune::closing
