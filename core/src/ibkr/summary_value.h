#pragma once
// The number in an account-summary value text.
#include <optional>
#include <string_view>

namespace kestrune::ibkr {

// An optional sign, then digits with an optional fraction and exponent, or inf, infinity or
// nan in any case; the whole text, no blanks, separators or currency signs. TWS's "unset"
// value (the largest double) and texts out of range are absent.
std::optional<double> parse_summary_value(std::string_view text);

}  // namespace kestrune::ibkr
