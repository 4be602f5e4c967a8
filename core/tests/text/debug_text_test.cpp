/*
 * Pins the text forms the debug layer gives values for logs. debug_quoted wraps a string in double
 * quotes and escapes controls and invisible scalars, and line_safe escapes the same way without
 * the quotes. debug_text renders optionals, numbers, containers, tuples and parsed JSON in a
 * Some/None, brackets and braces syntax. DebugRecord and append_debug_tuple write named record and
 * tuple forms into a caller's string. Each test is a table or a list of exact expectations, so a
 * new case is one more row.
 */
#include "text/debug_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrune::text {
namespace {

TEST(DebugText, QuotedEscapes) {
  // Each row pairs an input with its exact output; the input is a std::string so that a row can
  // hold an embedded NUL, built with an explicit length.
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", R"("plain")"},          {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\t\r\n", R"("\t\r\n")"},        {std::string("a\0b", 3), R"("a\0b")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},    {"\x7f", R"("\u{7f}")"},
      {"e\xcc\x81", R"("e\u{301}")"},    // combining acute accent
      {"a\u00a0b", R"("a\u{a0}b")"},     // no-break space
      {"\u2028", R"("\u{2028}")"},       // line separator
      {"\u200b", R"("\u{200b}")"},       // zero-width space (format)
      {"\ue000", R"("\u{e000}")"},       // private use
      {"é 'x' 😀 中", "\"é 'x' 😀 中\""},  // printable stays raw, single quotes too
      {"\xff", "\"\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_quoted(c.in), c.out);
  }
}

// Outside text in a plain line: controls escaped, so it cannot forge a line or reach the
// terminal as a sequence; the rest as it was.
TEST(DebugText, LineSafeText) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"Insufficient \"buying\" power \\ é😀", "Insufficient \"buying\" power \\ é😀"},
      {"x\r\n[2026-01-01 00:00:00.000] [wire/ws-rx] fake", R"(x\r\n[2026-01-01 00:00:00.000] [wire/ws-rx] fake)"},
      {"\x1b]0;title\x07\x1b[2J", R"(\u{1b}]0;title\u{7}\u{1b}[2J)"},
      {std::string("a\0b\tc\x7f", 6), R"(a\0b\tc\u{7f})"},
      {"\u0085\u009b", R"(\u{85}\u{9b})"},  // C1 controls: NEL, CSI
      {"cut \xe2\x82", "cut \uFFFD"},
  };
  // Streaming c.in after the check names the failing row in the failure message.
  for (const auto& c : cases) EXPECT_EQ(line_safe(c.in), c.out) << c.in;
}

TEST(DebugText, ValuesAndContainers) {
  EXPECT_EQ(debug_text(std::optional<std::string>{}), "None");
  EXPECT_EQ(debug_text(std::optional<std::string>{"x"}), R"(Some("x"))");
  EXPECT_EQ(debug_text(std::optional<bool>{false}), "Some(false)");
  // A whole double keeps its .0, and 1e-5 is written in exponent form, as in real_debug's table in
  // real_format_test.
  EXPECT_EQ(debug_text(std::optional<double>{150.0}), "Some(150.0)");
  EXPECT_EQ(debug_text(std::int64_t{-7}), "-7");
  EXPECT_EQ(debug_text(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug_text(std::vector<double>{1.0, 1e-5}), "[1.0, 1e-5]");
  EXPECT_EQ(debug_text(std::map<std::string, std::string>{}), "{}");
  // Keys and string values are quoted at every level of nesting, and entries are joined by ", ".
  EXPECT_EQ((debug_text(std::map<std::string, std::map<std::string, std::string>>{{"A1", {{"STOCK", "R"}}}})),
            R"({"A1": {"STOCK": "R"}})");
  using Level = std::tuple<double, std::int64_t, std::vector<std::tuple<std::string, std::int64_t>>>;
  EXPECT_EQ(debug_text(Level{10.5, 200, {{"NSDQ", 100}, {"ARCA", 100}}}),
            R"((10.5, 200, [("NSDQ", 100), ("ARCA", 100)]))");
  // Parsed JSON is printed compactly with object keys sorted, so "a" comes before "b", and 2.0
  // keeps its decimal point.
  EXPECT_EQ(debug_text(nlohmann::json::parse(R"({"b":[1, 2.0],"a":null})")), R"({"a":null,"b":[1,2.0]})");
}

TEST(DebugText, RecordsAndTuples) {
  std::string out;
  // The record is built by chained field calls on out and checked only after finish(); an empty
  // optional prints as None inside the record too.
  DebugRecord(out, "Quote").field("symbol", std::string("AAPL")).field("bid", std::optional<double>{}).finish();
  EXPECT_EQ(out, R"(Quote { symbol: "AAPL", bid: None })");

  out.clear();
  // An empty container still prints its brackets or braces inside the tuple's parentheses.
  append_debug_tuple(out, "ShortLocateDestinations", std::vector<std::string>{});
  EXPECT_EQ(out, "ShortLocateDestinations([])");

  out.clear();
  append_debug_tuple(out, "UserSettings", std::map<std::string, std::string>{});
  EXPECT_EQ(out, "UserSettings({})");
}

}  // namespace
}  // namespace kestrune::text
