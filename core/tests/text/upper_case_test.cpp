#include "text/upper_case.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace kestrune::text {
namespace {

TEST(UpperCase, UsesTheFullMappingCharacterByCharacter) {
  const struct {
    const char* text;
    const char* upper;
  } cases[] = {
      {"aapl", "AAPL"},
      {"brk.b ", "BRK.B "},  // nothing trimmed, punctuation kept
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},                                 // ß becomes two letters
      {"\xC4\xB1", "I"},                           // Turkish dotless ı: two bytes become one
      {"\xEF\xAC\x80", "FF"},                      // the ligature ﬀ becomes two letters
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // été
      {"", ""},
      {"x\xFFy", "X\xEF\xBF\xBDY"},  // an invalid byte becomes U+FFFD
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(to_upper_case(row.text), row.upper);
  }
}

TEST(UpperCase, IgnoresIcusDefaultLocale) {
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::string upper = to_upper_case("i");
  icu::Locale::setDefault(before, status);
  EXPECT_EQ(upper, "I");  // not the dotted İ of the Turkish rules
}

}  // namespace
}  // namespace kestrune::text
