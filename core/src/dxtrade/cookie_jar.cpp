/*
 * Reads Set-Cookie header values into the name-to-value map, keeping only each value's leading
 * "name=value" pair.
 */
#include "dxtrade/cookie_jar.h"

namespace kestrune::dxtrade::auth {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Trims blanks at both ends, so " a b \r" gives "a b"; an all-blank text gives "".
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void parse_set_cookie(CookieMap& cookies, std::string_view set_cookie) {
  const std::string_view pair = set_cookie.substr(0, set_cookie.find(';'));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  // For example, "sid = x1 ; Path=/" stores "sid" as "x1" and replaces any earlier "sid". "=v"
  // stores the empty name.
  cookies.insert_or_assign(std::string(trimmed(pair.substr(0, equals))), std::string(trimmed(pair.substr(equals + 1))));
}

void merge_set_cookies(CookieMap& cookies, const HeaderList& headers) {
  for (const auto& header : headers) {
    if (header_name_is(header.name, "set-cookie")) parse_set_cookie(cookies, header.value);
  }
}

}  // namespace kestrune::dxtrade::auth
