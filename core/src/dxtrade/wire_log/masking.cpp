/*
 * Masks secrets in text bound for the wire log. mask_password_members walks JSON text character by
 * character without parsing it as a whole, copying everything except the string value of each
 * "password" member. string_end and skip_blanks find strings and colons, and names_password
 * decodes escaped keys. mask_csrf_token replaces the span that find_csrf_token reports.
 */
#include "dxtrade/wire_log/masking.h"

#include "dxtrade/wire_log/csrf_token.h"
#include "dxtrade/wire_log/http_header.h"
#include "model/text_reader.h"

namespace kestrune::dxtrade {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Offset just past the closing quote of the JSON string starting at `open`, or npos when the
// string never ends.
std::size_t string_end(std::string_view text, std::size_t open) {
  // The scan starts after the opening quote, and a backslash skips the next character, so an
  // escaped quote does not end the string.
  for (std::size_t pos = open + 1; pos < text.size(); ++pos) {
    if (text[pos] == '\\') {
      ++pos;
    } else if (text[pos] == '"') {
      return pos + 1;
    }
  }
  return npos;
}

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
    ++pos;
  }
  return pos;
}

// A key may be spelled with escapes ("pass\u0077ord"); compare its decoded text.
bool names_password(std::string_view quoted_key) {
  // Without escapes the quoted key is compared directly, quotes included.
  if (quoted_key.find('\\') == npos) return quoted_key == "\"password\"";
  const auto decoded = model::parse_json_text(quoted_key);
  return decoded && decoded->value.is_string() && decoded->value.get_ref<const std::string&>() == "password";
}

}  // namespace

bool is_secret_header(std::string_view name) {
  return header_name_is(name, "Cookie") || header_name_is(name, "Set-Cookie") || header_name_is(name, "X-CSRF-Token");
}

std::string mask_password_members(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  std::size_t pos = 0;
  while (pos < json_text.size()) {
    if (json_text[pos] != '"') {
      out += json_text[pos++];
      continue;
    }
    const std::size_t key_end = string_end(json_text, pos);
    // An unterminated string stops the scan, and the final append copies the rest of the text
    // unchanged.
    if (key_end == npos) break;
    const std::size_t colon = skip_blanks(json_text, key_end);
    // Only a string followed by ':' is a member key; any other string, whether a value or an array
    // element, is copied unchanged.
    const bool is_member = colon < json_text.size() && json_text[colon] == ':';
    const std::size_t value = is_member ? skip_blanks(json_text, colon + 1) : npos;
    // Only string values are masked: "password": 123 or "password": null stays as it is.
    if (!is_member || value >= json_text.size() || json_text[value] != '"' ||
        !names_password(json_text.substr(pos, key_end - pos))) {
      // The whole string is copied before the scan goes on, so quotes inside it are never taken
      // for the start of a key.
      out += json_text.substr(pos, key_end - pos);
      pos = key_end;
      continue;
    }
    // The key, blanks and colon are kept as written: {"password" : "x"} becomes {"password" :
    // "***"}.
    out += json_text.substr(pos, value - pos);
    out += '"';
    out += masked_value;
    out += '"';
    const std::size_t value_end = string_end(json_text, value);
    // An unterminated password string is masked to the end of the text.
    pos = value_end == npos ? json_text.size() : value_end;
  }
  out += json_text.substr(std::min(pos, json_text.size()));
  return out;
}

std::string mask_csrf_token(std::string_view page) {
  const auto token = find_csrf_token(page);
  if (!token) return std::string(page);
  std::string out(page.substr(0, token->offset));
  out += masked_value;
  // Text before and after the span is kept, so the quotes around the token remain.
  out += page.substr(token->offset + token->length);
  return out;
}

}  // namespace kestrune::dxtrade
