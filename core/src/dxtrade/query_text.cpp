/*
 * Percent-encodes a URL query value byte by byte, keeping only the unreserved characters as they
 * are.
 */
#include "dxtrade/query_text.h"

namespace kestrune::dxtrade {
namespace {

bool is_unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string encode_query_value(std::string_view value) {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      // High nibble first, in upper case: a space (0x20) becomes "%20" and "/" becomes "%2F". Each
      // byte of a multi-byte UTF-8 character is encoded on its own.
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 0xF];
    }
  }
  return out;
}

}  // namespace kestrune::dxtrade
