/*
 * Compares and lowers header names by ASCII case only; bytes other than A–Z, UTF-8 included, pass
 * through unchanged.
 */
#include "dxtrade/wire_log/http_header.h"

#include <algorithm>

namespace kestrune::dxtrade {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool header_name_is(std::string_view name, std::string_view wanted) {
  // ranges::equal also compares lengths, so a prefix such as "Cook" never matches "Cookie".
  return std::ranges::equal(name, wanted, [](char a, char b) { return lower(a) == lower(b); });
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

}  // namespace kestrune::dxtrade
