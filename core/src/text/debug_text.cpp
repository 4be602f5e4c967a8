#include "text/debug_text.h"

#include <unicode/uchar.h>

#include <nlohmann/json.hpp>

#include "text/json_writer.h"
#include "text/real_format.h"
#include "text/utf8.h"

namespace kestrune::text {
namespace {

// True for scalars that show no visible glyph of their own: controls, format characters,
// surrogates, private-use and unassigned code points, line and paragraph separators, every space
// separator but U+0020, and grapheme-extending (combining) marks.
bool needs_unicode_escape(char32_t c) {
  const auto scalar = static_cast<UChar32>(c);
  switch (u_charType(scalar)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_GENERAL_OTHER_TYPES:  // unassigned
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != U' ';
    default:
      return u_hasBinaryProperty(scalar, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_unicode_escape(std::string& out, char32_t c) {
  constexpr char hex_digits[] = "0123456789abcdef";
  char digits[8];
  int count = 0;
  do {
    digits[count++] = hex_digits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (count > 0) out += digits[--count];
  out += '}';
}

bool append_control_escape(std::string& out, char32_t c) {
  switch (c) {
    case U'\t':
      out += "\\t";
      return true;
    case U'\r':
      out += "\\r";
      return true;
    case U'\n':
      out += "\\n";
      return true;
    case U'\0':
      out += "\\0";
      return true;
    default:
      break;
  }
  if (u_charType(static_cast<UChar32>(c)) != U_CONTROL_CHAR) return false;
  append_unicode_escape(out, c);
  return true;
}

}  // namespace

std::string line_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto scalar = next_scalar(text, pos);
    if (!scalar) {
      append_utf8(out, replacement_character);
    } else if (!append_control_escape(out, *scalar)) {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // This fast path copies printable ASCII directly; the quote, the backslash and everything else
    // goes through scalar decoding below.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const auto scalar = next_scalar(text, pos);
    if (!scalar) {
      append_utf8(out, replacement_character);
      continue;
    }
    if (*scalar == U'"') {
      out += "\\\"";
    } else if (*scalar == U'\\') {
      out += "\\\\";
    } else if (!append_control_escape(out, *scalar)) {
      if (needs_unicode_escape(*scalar)) {
        append_unicode_escape(out, *scalar);
      } else {
        out.append(text.substr(start, pos - start));
      }
    }
  }
  out += '"';
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

void append_debug(std::string& out, double value) { append_real_debug(out, value); }

void append_debug(std::string& out, const nlohmann::json& value) { JsonWriter(out).raw(value); }

}  // namespace kestrune::text
