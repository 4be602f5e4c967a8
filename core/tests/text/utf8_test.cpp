/*
 * Checks the UTF-8 helpers: validation of whole strings, replacement of each malformed sequence by
 * one U+FFFD, and counting, prefix and boundary helpers that work in scalars rather than bytes.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace kestrune::text {
namespace {

TEST(Utf8, Validation) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},           {"ascii", true},        {"é€😀", true},          {"\xc3", false},
      {"\xc0\x80", false},  {"\xe0\x9f\xbf", false}, {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false},
      {"\xf0\x9f\x98", false}, {"\x80", false},     {"\xff", false},          {"\xef\xbf\xbf", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(Utf8, ReplacementAndCounting) {
  EXPECT_EQ(to_valid_utf8("a\xff\xc3(b"), "a\xef\xbf\xbd\xef\xbf\xbd(b");
  // A truncated sequence counts as one error, so three bytes give one U+FFFD, not three.
  EXPECT_EQ(to_valid_utf8("\xf0\x9f\x98"), "\xef\xbf\xbd");  // one truncated sequence, one U+FFFD
  EXPECT_EQ(count_scalars("é€😀a"), 4u);
  EXPECT_EQ(first_scalars("é€😀a", 2), "é€");
  EXPECT_EQ(first_scalars("ab", 5), "ab");
  // Byte 2 falls inside the three-byte euro sign that starts at byte 1, so the boundary moves back
  // to 1; byte 4 is the end of "a€" and the start of b in "a€b".
  EXPECT_EQ(char_boundary_at_or_before("a€", 2), 1u);
  EXPECT_EQ(char_boundary_at_or_before("a€", 4), 4u);
  EXPECT_EQ(char_boundary_at_or_before("a€b", 4), 4u);
}

}  // namespace
}  // namespace kestrune::text
