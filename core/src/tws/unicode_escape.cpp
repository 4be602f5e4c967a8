#include "tws/unicode_escape.h"

#include <charconv>
#include <optional>

namespace kestrune::tws {

namespace {

std::optional<char32_t> escape_at(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned value = 0;
  const char* first = text.data() + at + 2;
  const auto [end, error] = std::from_chars(first, first + 4, value, 16);
  if (error != std::errc() || end != first + 4) return std::nullopt;
  return static_cast<char32_t>(value);
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string unescape_unicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto code = escape_at(text, at);
    if (!code) {
      out.push_back(text[at++]);
      continue;
    }
    const bool high = *code >= 0xD800 && *code <= 0xDBFF;
    const bool low = *code >= 0xDC00 && *code <= 0xDFFF;
    if (high) {
      const auto next = escape_at(text, at + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((*code - 0xD800) << 10) + (*next - 0xDC00));
        at += 12;
        continue;
      }
    }
    if (high || low) {
      out.append(text.substr(at, 6));
    } else {
      append_utf8(out, *code);
    }
    at += 6;
  }
  return out;
}

}  // namespace kestrune::tws
