/*
 * Finds one named parameter in the query of a request target and percent-decodes its value. Pairs
 * are split on '&', and names are compared without decoding.
 */
#include "demo_market/query_value.h"

#include <charconv>

namespace kestrune::demo_market {
namespace {

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // A '%' is decoded only when the two characters after it both parse as hex, so "%20" becomes a
    // space, while "%zz" and a trailing "%4" are copied as they are.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
      decoded += static_cast<char>(value);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

std::optional<std::string> query_value(std::string_view target, std::string_view name) {
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    const std::size_t equals = pair.find('=');
    // The first pair with a matching name wins, and a bare name with no '=' gives an empty value.
    if (pair.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string() : percent_decoded(pair.substr(equals + 1));
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return std::nullopt;
}

}  // namespace kestrune::demo_market
