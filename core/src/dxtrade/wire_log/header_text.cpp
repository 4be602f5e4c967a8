/*
 * Builds the header lists of wire lines. append_header_list renders a list and masks secret
 * values. The two other functions rebuild a received list with lower-case names, in the shapes the
 * rx line and the handshake line use.
 */
#include "dxtrade/wire_log/header_text.h"

#include <algorithm>

#include "dxtrade/wire_log/masking.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade {
namespace {

bool is_visible_ascii(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab counts as visible here; any other control byte, DEL or byte above 0x7E makes the value
    // "<binary>".
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\t';
  });
}

}  // namespace

void append_header_list(std::string& out, const HeaderList& headers) {
  bool first = true;
  for (const auto& header : headers) {
    if (!first) out += ", ";
    first = false;
    out += text::line_safe(header.name);  // the HTTP client passes control characters on
    out += '=';
    // Secret headers are masked by name whatever their value.
    text::append_debug_quoted(out, is_secret_header(header.name) ? masked_value : std::string_view(header.value));
  }
}

HeaderList http_rx_header_list(const HeaderList& lines) {
  HeaderList out;
  for (const auto& line : lines) {
    const std::string name = ascii_lower(line.name);
    // The inner loop runs over every line, so "A: 1" and "a: 2" yield a=1, a=2 twice: four
    // entries.
    for (const auto& other : lines) {
      if (header_name_is(other.name, name)) out.push_back({name, other.value});
    }
  }
  return out;
}

HeaderList handshake_header_list(const HeaderList& lines) {
  HeaderList out;
  for (const auto& line : lines) {
    const std::string name = ascii_lower(line.name);
    // A name already emitted is skipped, so each name appears once, at its first position, with
    // all of its values together.
    if (std::ranges::any_of(out, [&](const HttpHeader& seen) { return seen.name == name; })) continue;
    for (const auto& other : lines) {
      if (!header_name_is(other.name, name)) continue;
      out.push_back({name, is_visible_ascii(other.value) ? other.value : std::string("<binary>")});
    }
  }
  return out;
}

}  // namespace kestrune::dxtrade
