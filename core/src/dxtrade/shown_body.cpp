/*
 * Cuts a reply body to its first 500 scalars, then makes the result safe to print on one debug
 * line.
 */
#include "dxtrade/shown_body.h"

#include <cstddef>

#include "text/debug_text.h"
#include "text/utf8.h"

namespace kestrune::dxtrade {

std::string shown_body(std::string_view body) {
  constexpr std::size_t shown_characters = 500;
  return text::line_safe(text::first_scalars(body, shown_characters));
}

}  // namespace kestrune::dxtrade
