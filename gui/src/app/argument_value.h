#pragma once
// Conversions of one JSON argument value to the type a command expects. A failure says what
// was expected and what was found, e.g. "expected a whole number, found the number 100.0".
#include <cstdint>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune::app {

// "null", "a string", "the number 1e+16", ...
std::string describe_json_value(const nlohmann::json& value);

std::expected<std::string, std::string> as_text(const nlohmann::json& value);
// Any JSON number, whole or not.
std::expected<double, std::string> as_number(const nlohmann::json& value);
std::expected<std::vector<std::string>, std::string> as_text_list(const nlohmann::json& value);

namespace detail {
std::string integer_range_text(std::int64_t min, std::int64_t max, const nlohmann::json& value);
}

// A JSON integer within the range of `Integer`; a number written with a fraction or an
// exponent (100.0, 1e3) is refused even when its value is whole.
template <class Integer>
std::expected<Integer, std::string> as_integer(const nlohmann::json& value) {
  constexpr std::int64_t min = std::numeric_limits<Integer>::min();
  constexpr std::int64_t max = std::numeric_limits<Integer>::max();
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(max))
      return static_cast<Integer>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    const auto whole = value.get<std::int64_t>();
    if (whole >= min && whole <= max) return static_cast<Integer>(whole);
  } else {
    return std::unexpected("expected a whole number, found " + describe_json_value(value));
  }
  return std::unexpected(detail::integer_range_text(min, max, value));
}

}  // namespace kestrune::app
