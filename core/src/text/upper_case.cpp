#include "text/upper_case.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace kestrune::text {

std::string to_upper_case(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string upper;
  unicode.toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper;
}

}  // namespace kestrune::text
