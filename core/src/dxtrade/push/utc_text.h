#pragma once
// UTC time texts of Unix times, in the form "%Y-%m-%dT%H:%M:%SZ" (whole seconds). The
// year has at least four digits, '+' before a year after 9999 and '-' before one before
// year 0; years beyond ±262143 are outside the range.
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::dxtrade::push {

// Nothing when the nanosecond part is 2,000,000,000 or more (one leap second is the most
// it may add) or the instant is outside the range. The nanoseconds are not shown.
std::optional<std::string> format_utc_secs(std::int64_t seconds, std::uint32_t nanoseconds);

// Milliseconds dropped, rounding towards the past (-1 gives 1969-12-31T23:59:59Z); "" when
// the instant is outside the range.
std::string format_utc_millis(std::int64_t milliseconds);

}  // namespace kestrune::dxtrade::push
