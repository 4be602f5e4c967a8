#include "text/real_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "text/append_in_place.h"

namespace kestrune::text {
namespace {

// A finite value as its shortest round-trip significant digits and the decimal exponent
// of the first digit: 1234.5 is digits "12345", exponent 3.
struct ShortestDigits {
  bool negative = false;
  char digits[24] = {};
  int count = 0;
  int exponent = 0;
};

ShortestDigits shortest_digits(double value) {
  ShortestDigits result;
  char buffer[40];
  // Shortest scientific form: "-d.ddde+XX".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (text.front() == '-') {
    result.negative = true;
    text.remove_prefix(1);
  }
  std::size_t e_at = 0;
  for (; text[e_at] != 'e'; ++e_at) {
    if (text[e_at] != '.') result.digits[result.count++] = text[e_at];
  }
  std::string_view exponent_text = text.substr(e_at + 1);
  const bool exponent_negative = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), result.exponent);
  if (exponent_negative) result.exponent = -result.exponent;
  // A zero prints as "0e+00": one digit, exponent 0, which the layouts handle as they are.
  return result;
}

// Digits laid out without an exponent; `force_fraction` adds ".0" to a whole value.
void append_positional(std::string& out, const ShortestDigits& d, bool force_fraction) {
  if (d.negative) out += '-';
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += digits;
    return;
  }
  const auto whole = static_cast<std::size_t>(d.exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    if (force_fraction) out += ".0";
  } else {
    out += digits.substr(0, whole);
    out += '.';
    out += digits.substr(whole);
  }
}

// "d[.ddd]e<sign>N"; `plus_sign` writes the '+' of a non-negative exponent.
void append_exponential(std::string& out, const ShortestDigits& d, bool plus_sign) {
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out += 'e';
  if (d.exponent < 0) {
    out += '-';
  } else if (plus_sign) {
    out += '+';
  }
  char buffer[8];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(d.exponent));
  (void)ec;
  out.append(buffer, end);
}

bool append_non_finite_word(std::string& out, double value, bool lower_nan) {
  if (std::isnan(value)) {
    out += lower_nan ? (std::signbit(value) ? "-nan" : "nan") : "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_real_json(std::string& out, double value) {
  // The shortest digits start at a decimal exponent of -5…15 exactly when the magnitude is
  // in [1e-5, 1e16): a decimal beyond either bound reads back beyond it too. There the
  // positional form is to_chars' shortest fixed form, written in place, plus ".0" on a
  // whole value.
  const double magnitude = std::abs(value);
  if (value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    // "-0.0000" and 17 significant digits at most, or 16 whole digits and ".0".
    constexpr std::size_t longest = 32;
    append_in_place(out, longest, [value](char* at) {
      char* end = std::to_chars(at, at + longest, value, std::chars_format::fixed).ptr;
      if (std::find(at, end, '.') == end) {
        *end++ = '.';
        *end++ = '0';
      }
      return end;
    });
    return;
  }
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  append_exponential(out, shortest_digits(value), true);
}

void append_real_debug(std::string& out, double value) {
  if (append_non_finite_word(out, value, false)) return;
  const auto d = shortest_digits(value);
  const double magnitude = std::abs(value);
  if (value != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    append_exponential(out, d, false);
  } else {
    append_positional(out, d, true);
  }
}

void append_real_plain(std::string& out, double value) {
  if (append_non_finite_word(out, value, false)) return;
  append_positional(out, shortest_digits(value), false);
}

void append_real_toml(std::string& out, double value) {
  if (append_non_finite_word(out, value, true)) return;
  // Positional up to these magnitudes, the form files have always had; beyond them the
  // positional text grows with the exponent (over 300 digits at the extremes) and TOML
  // readers refuse long numbers, so the exponent form keeps every value readable.
  const auto d = shortest_digits(value);
  if (value == 0.0 || (d.exponent >= -7 && d.exponent <= 20)) {
    append_positional(out, d, true);
  } else {
    append_exponential(out, d, false);
  }
}

namespace {
template <void (*Append)(std::string&, double)>
std::string to_text(double value) {
  std::string out;
  Append(out, value);
  return out;
}
}  // namespace

std::string real_json(double value) { return to_text<append_real_json>(value); }
std::string real_debug(double value) { return to_text<append_real_debug>(value); }
std::string real_plain(double value) { return to_text<append_real_plain>(value); }
std::string real_toml(double value) { return to_text<append_real_toml>(value); }

}  // namespace kestrune::text
