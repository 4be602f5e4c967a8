/*
 * Parses a user-typed order id strictly, rejecting whitespace, a second sign and anything outside
 * the signed 32-bit range.
 */
#include "ibkr/order_id_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace kestrune::ibkr {

std::optional<std::int32_t> parse_order_id(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // Checking for digits first rejects text such as "+-5" after the first sign is stripped, because
  // from_chars would otherwise accept the remaining '-'.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Read as a 64-bit magnitude, so that the sign decides the range: -2147483648 fits.
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A digit string too long for 64 bits gives result_out_of_range and is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  using Limits = std::numeric_limits<std::int32_t>;
  // For example, "2147483648" is refused here while "-2147483648" is accepted.
  if (value < Limits::min() || value > Limits::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace kestrune::ibkr
