/*
 * Checks the JSON text writer. append_json_string quotes and escapes one string, JsonWriter writes
 * compact objects and arrays through chained calls on a caller's string, and json_text
 * reserializes a parsed nlohmann::json value. Outputs are compared byte for byte, and output from
 * malformed input is also checked as UTF-8 and as JSON with nlohmann's parser.
 */
#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace kestrune::text {
namespace {

TEST(JsonWriter, StringEscapes) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x1b", R"("\u001b")"},
      {"/\x7f", "\"/\x7f\""},
      {"é €😀", "\"é €😀\""},
      {"\u2028</script>", "\"\u2028</script>\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// Texts are checked eight bytes at a time: an escape at every place around those steps.
TEST(JsonWriter, EscapeAtEveryPlaceOfALongText) {
  // The 24 letters span three eight-byte steps; every length from 0 to 24 and every escape
  // position is tried, so a newline at the start, middle or end of a step, and in a tail shorter
  // than eight, is covered.
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  for (std::size_t length = 0; length <= plain.size(); ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string in = plain.substr(0, length);
      // Replacing one byte keeps the length, so the expected text is the prefix, the two-character
      // escape, then the rest of the input.
      in[at] = '\n';
      std::string out;
      append_json_string(out, in);
      ASSERT_EQ(out, "\"" + plain.substr(0, at) + "\\n" + plain.substr(at + 1, length - at - 1) + "\"")
          << "length " << length << ", escape at " << at;
    }
    // The same length with no escape checks the unescaped path alone.
    std::string out;
    append_json_string(out, plain.substr(0, length));
    ASSERT_EQ(out, "\"" + plain.substr(0, length) + "\"");
  }
}

// Each case is malformed UTF-8 in a different way; the output must be valid UTF-8, hold at least
// one U+FFFD and be accepted as JSON.
TEST(JsonWriter, InvalidUtf8InValidJsonOut) {
  const std::string cases[] = {
      "\xff", "a\xc3", "\xc3(", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "x\x80y",
  };
  for (const auto& in : cases) {
    std::string out;
    append_json_string(out, in);
    SCOPED_TRACE(out);
    EXPECT_TRUE(is_valid_utf8(out));
    EXPECT_NE(out.find("\xef\xbf\xbd"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::accept(out));
  }
  std::string out;
  // The bad byte is replaced where it stands, and the bytes around it are kept.
  append_json_string(out, "a\xffz");
  EXPECT_EQ(out, "\"a\xef\xbf\xbdz\"");
}

// Empty optionals and NaN are written as null, 100.0 keeps its .0, and no spaces appear between
// tokens.
TEST(JsonWriter, CompactStructure) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("a").integer(std::int64_t{-5});
  w.key("b").real(100.0);
  w.key("c").begin_array().boolean(true).null().real(std::optional<double>{}).end_array();
  w.key("d").begin_object().end_object();
  w.key("e").string(std::optional<std::string>{"x"});
  w.key("f").integer(std::optional<std::int32_t>{7});
  w.key("g").real(std::nan(""));
  w.end_object();
  EXPECT_EQ(out, R"({"a":-5,"b":100.0,"c":[true,null,null],"d":{},"e":"x","f":7,"g":null})");
}

TEST(JsonWriter, RawValuesKeepKindsAndSortKeys) {
  const auto value =
      nlohmann::json::parse(R"({"b":1,"a":[1.5,2,-3,18446744073709551615,1e16,true,null,"s"],"C":{"z":{},"y":[]}})");
  // Keys sort by byte value, so uppercase C precedes a; integers, the largest unsigned 64-bit
  // value and floats keep their kinds, and 1e16 becomes 1e+16 as in real_json's table.
  EXPECT_EQ(json_text(value), R"({"C":{"y":[],"z":{}},"a":[1.5,2,-3,18446744073709551615,1e+16,true,null,"s"],"b":1})");
  EXPECT_EQ(json_text(nlohmann::json::parse("100.0")), "100.0");
}

}  // namespace
}  // namespace kestrune::text
