/*
 * Turns the cookie map into Cookie header text and builds the name lists for debug lines from that
 * same text. Because of this, the logged names follow the header exactly as it is sent. Values are
 * joined into the header but never appear in the name lists or log lines.
 */
#include "dxtrade/cookie_text.h"

#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade {

std::string format_name_value(std::string_view name, std::string_view value) {
  std::string text(name);
  text += '=';
  text += value;
  return text;
}

std::string cookie_pair_text(const CookieMap::value_type& entry) {
  return format_name_value(entry.first, entry.second);
}

std::vector<std::string_view> split_cookie_header(std::string_view cookie_header) {
  constexpr std::string_view separator = "; ";
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // After each piece the search starts again past the separator; text ending in "; " gives an
  // empty last piece, and text without "; " gives one piece.
  for (std::size_t at = cookie_header.find(separator); at != std::string_view::npos;
       at = cookie_header.find(separator, start)) {
    pieces.push_back(cookie_header.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.push_back(cookie_header.substr(start));
  return pieces;
}

// "sid=abc" gives "sid"; `find` returns npos when there is no "=", and `substr` then keeps the
// whole piece.
std::string_view cookie_name(std::string_view piece) { return piece.substr(0, piece.find('=')); }

std::vector<std::string> cookie_names(const CookieMap& cookies) {
  // The names come from splitting the joined header again rather than from the map keys.
  const std::string header = auth::cookie_header(cookies);
  std::vector<std::string> names;
  for (const auto piece : split_cookie_header(header)) names.emplace_back(cookie_name(piece));
  return names;
}

std::string format_cookie_keys_line(const CookieMap& cookies) {
  // The header is built a second time here, only to measure its length.
  return "[sls] Cookie keys: " + text::debug_text(cookie_names(cookies)) +
         " (len=" + std::to_string(auth::cookie_header(cookies).size()) + ")";
}

void log_cookie_keys(const CookieMap& cookies) { log::write_debug_line(format_cookie_keys_line(cookies)); }

namespace auth {

// The map is ordered by name, so {b: 2, a: 1} gives "a=1; b=2", and no separator is written before
// the first pair.
std::string cookie_header(const CookieMap& cookies) {
  std::string text;
  bool first = true;
  for (const auto& entry : cookies) {
    if (!first) text += "; ";
    first = false;
    text += cookie_pair_text(entry);
  }
  return text;
}

}  // namespace auth
}  // namespace kestrune::dxtrade
