/*
 * Reads the lenient float of day summaries from either a tree value or a document value. Both
 * paths end in float_of_text for strings, so the two agree. A string other than the two NaN
 * spellings is first checked by scan_decimal, unless it is an inf, infinity or nan word, and only
 * then parsed with from_chars. When from_chars reports a value beyond a double's range,
 * scan_decimal's verdict on the magnitude picks infinity or zero, and the sign is put back
 * afterwards.
 */
#include "dxtrade/push/nan_float.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

// Exponent digits saturate at this value, so a long exponent cannot overflow the 64-bit sum; a
// capped exponent is still far beyond a double's range.
constexpr std::int64_t exponent_cap = 1'000'000'000;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  return std::ranges::equal(text, word, [](char a, char b) {
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range.
    // ranges::equal also needs equal lengths, so "nanx" matches no word.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The words are checked after the sign is removed. Forms such as "nan(1)" are not among them, so
// they go to scan_decimal, which finds no digit and rejects them.
bool is_float_word(std::string_view text) {
  constexpr std::array<std::string_view, 3> words = {"inf", "infinity", "nan"};
  return std::ranges::any_of(words, [text](std::string_view word) { return equals_ignoring_case(text, word); });
}

// Digits with an optional fraction (at least one digit in all) and an optional exponent,
// nothing else. Tells whether the value's magnitude is at least one, which decides between
// infinity and zero when it is out of a double's range.
std::optional<bool> scan_decimal(std::string_view text) {
  std::size_t pos = 0;
  std::size_t digits = 0;
  std::int64_t whole_digits = 0;    // integer digits from the first non-zero one
  std::int64_t fraction_zeros = 0;  // zeros after the point before the first non-zero digit
  bool non_zero = false;
  for (; pos < text.size() && is_digit(text[pos]); ++pos, ++digits) {
    non_zero = non_zero || text[pos] != '0';
    if (non_zero) ++whole_digits;
  }
  if (pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && is_digit(text[pos]); ++pos, ++digits) {
      if (!non_zero && text[pos] == '0') ++fraction_zeros;
      non_zero = non_zero || text[pos] != '0';
    }
  }
  // A lone "." has no digit and fails, while ".5" and "5." pass.
  if (digits == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    const std::size_t exponent_start = pos;
    for (; pos < text.size() && is_digit(text[pos]); ++pos) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), exponent_cap);
    }
    if (pos == exponent_start) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (pos != text.size()) return std::nullopt;
  // This is the decimal power of the leading non-zero digit. "0.005e3" gives -3 + 3 = 0, so the
  // magnitude is at least one; "123e-3" gives 2 - 3 = -1, so it is below one.
  const std::int64_t leading_power = whole_digits > 0 ? whole_digits - 1 : -(fraction_zeros + 1);
  return non_zero && leading_power + exponent >= 0;
}

model::ReadResult<double> parse_float_text(std::string_view text) {
  const model::ReadError invalid{"invalid float literal"};
  std::string_view unsigned_text = text;
  const bool negative = text.starts_with('-');
  if (text.starts_with('+') || negative) unsigned_text.remove_prefix(1);
  std::optional<bool> at_least_one;
  if (!is_float_word(unsigned_text)) {
    at_least_one = scan_decimal(unsigned_text);
    if (!at_least_one) return std::unexpected(invalid);
  }
  // from_chars takes a '-' but no '+'.
  const std::string_view parsed = negative ? text : unsigned_text;
  double value = 0.0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  // Only a decimal can land here, since the words skip the scan: "1e400" gives infinity and
  // "-1e-400" gives -0.0.
  if (error == std::errc::result_out_of_range && at_least_one) {
    value = *at_least_one ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
  }
  if (error != std::errc() || end != parsed.data() + parsed.size()) return std::unexpected(invalid);
  return value;
}

// A string's value: "NaN" and "nan" are none.
model::ReadResult<std::optional<double>> float_of_text(std::string_view text) {
  // Only these two spellings mean none; "NAN" goes on to from_chars and comes back as a NaN value.
  if (text == "NaN" || text == "nan") return std::nullopt;
  auto parsed = parse_float_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return *parsed;
}

constexpr std::string_view expectation = "a float or the string \"NaN\"";

}  // namespace

model::ReadResult<std::optional<double>> DeserializeNanFloat::operator()(const nlohmann::json& value,
                                                                         model::ReadContext&) const {
  // Numbers of any kind, integers included, convert to double; the context is not used in this
  // overload.
  if (value.is_null()) return std::nullopt;
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::unexpected(model::invalid_type(value, expectation));
  return float_of_text(value.get_ref<const std::string&>());
}

model::ReadResult<std::optional<double>> DeserializeNanFloat::operator()(model::DocValue& value,
                                                                         model::ReadContext& context) const {
  switch (model::kind_of(value)) {
    case model::DocKind::Null:
    case model::DocKind::Number:
      return model::optional_of<model::read_f64>(value, context);
    case model::DocKind::String: {
      const auto text = model::read_text(value, context);
      if (!text) return std::unexpected(std::move(text.error()));
      return float_of_text(*text);
    }
    default:
      return std::unexpected(model::invalid_type(value, expectation));
  }
}

}  // namespace kestrune::dxtrade::push
