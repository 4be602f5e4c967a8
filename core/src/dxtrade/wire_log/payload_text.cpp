/*
 * Renders a payload for a wire line. Valid UTF-8 has its line breaks escaped, is quoted, and is
 * cut at wire_payload_limit on a character boundary. Any other bytes become lowercase hex of at
 * most that many bytes. The truncated forms state the limit and the full size.
 */
#include "dxtrade/wire_log/payload_text.h"

#include <algorithm>

#include "text/debug_text.h"
#include "text/utf8.h"

namespace kestrune::dxtrade {
namespace {

std::string escape_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only line feeds and carriage returns are spelled out here; any other escaping is left to
    // debug_quoted.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string text_rendering(std::string_view text) {
  const std::string escaped = escape_line_breaks(text);
  // The limit applies to the escaped text: a 10000-byte text with 7000 line feeds becomes 17000
  // bytes, so it is cut and labelled 16384/17000.
  if (escaped.size() <= wire_payload_limit) return "text=" + text::debug_quoted(escaped);
  const std::string_view kept =
      std::string_view(escaped).substr(0, text::char_boundary_at_or_before(escaped, wire_payload_limit));
  return "text(truncated " + std::to_string(wire_payload_limit) + "/" + std::to_string(escaped.size()) +
         ")=" + text::debug_quoted(kept);
}

std::string hex_rendering(std::string_view bytes) {
  constexpr char hex_digits[] = "0123456789abcdef";
  // The limit counts bytes, so at most 32768 hex digits are shown.
  const std::size_t shown = std::min(bytes.size(), wire_payload_limit);
  std::string digits;
  digits.reserve(shown * 2);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    digits += hex_digits[byte >> 4];
    digits += hex_digits[byte & 0xF];
  }
  if (bytes.size() <= wire_payload_limit) return "hex=" + digits;
  return "hex(truncated " + std::to_string(wire_payload_limit) + "/" + std::to_string(bytes.size()) + ")=" + digits;
}

}  // namespace

std::string wire_payload_text(std::string_view bytes) {
  return text::is_valid_utf8(bytes) ? text_rendering(bytes) : hex_rendering(bytes);
}

}  // namespace kestrune::dxtrade
