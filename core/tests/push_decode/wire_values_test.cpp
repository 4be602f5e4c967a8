/*
 * Pins how wire values are parsed and formatted. It covers deserialize_nan_float on every kind of
 * JSON input, format_utc_millis and format_utc_secs across the range they accept and just past it,
 * and the repair of broken UTF-8 in error texts. The float cases go through nan_float_outcome,
 * which folds each result into one comparable text. The time cases are tables of input and
 * expected text checked in a loop, with the input printed on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "broker/error.h"
#include "dxtrade/push/nan_float.h"
#include "dxtrade/push/utc_text.h"
#include "model/text_reader.h"

namespace kestrune::dxtrade::push {
namespace {

using nlohmann::json;

// The outcome as one text: "none", the value as JSON, "nan", "inf", "-inf", or "error: …".
std::string nan_float_outcome(const json& value) {
  // A fresh context for each call, so no case sees state left by another.
  model::ReadContext context;
  const auto read = deserialize_nan_float(value, context);
  // The outer result fails on bad input, while the inner optional is empty when the value counts
  // as missing.
  if (!read) return "error: " + read.error().message;
  if (!*read) return "none";
  if (std::isnan(**read)) return "nan";
  if (std::isinf(**read)) return **read > 0 ? "inf" : "-inf";
  // Finite values are dumped as a JSON double, so 42 shows as "42.0".
  return json(**read).dump();
}

TEST(DeserializeNanFloat, NumbersStringsAndTheNanWord) {
  // Only the exact spellings NaN and nan mean a missing value, while NAN and -nan yield a real
  // NaN. Overflow such as 1e400 becomes infinity and underflow such as 1e-400 becomes 0.0.
  // Whitespace, hex, a NaN payload, a partial inf, a lone exponent or a comma is an error, and so
  // is a boolean, array or object, whose message names the type.
  const std::vector<std::pair<json, std::string>> cases = {
      {nullptr, "none"},
      {42, "42.0"},
      {-1.5, "-1.5"},
      {"NaN", "none"},
      {"nan", "none"},
      {"NAN", "nan"},
      {"-nan", "nan"},
      {"123.5", "123.5"},
      {"+12.5", "12.5"},
      {"-1e3", "-1000.0"},
      {".5", "0.5"},
      {"5.", "5.0"},
      {"1E+2", "100.0"},
      {"inf", "inf"},
      {"-Infinity", "-inf"},
      {"1e400", "inf"},
      {"-0.00001e400", "-inf"},
      {"1e-400", "0.0"},
      {"1000e-402", "0.0"},
      {"abc", "error: invalid float literal"},
      {"", "error: invalid float literal"},
      {" 1", "error: invalid float literal"},
      {"1 ", "error: invalid float literal"},
      {"0x10", "error: invalid float literal"},
      {"nan(1)", "error: invalid float literal"},
      {"infin", "error: invalid float literal"},
      {"1e", "error: invalid float literal"},
      {".", "error: invalid float literal"},
      {"+-1", "error: invalid float literal"},
      {"1,5", "error: invalid float literal"},
      {true, "error: invalid type: boolean `true`, expected a float or the string \"NaN\""},
      {json::array(), "error: invalid type: sequence, expected a float or the string \"NaN\""},
      {json::object(), "error: invalid type: map, expected a float or the string \"NaN\""},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(nan_float_outcome(value), expected) << value.dump();
}

TEST(FormatUtc, MillisecondsToWholeSecondsInUtc) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  // Milliseconds floor to whole seconds, so -1 ms and -1000 ms both give one second before the
  // epoch while -1001 ms gives two. Years past 9999 carry a plus sign and negative years a minus
  // sign. Beyond year 262143 in either direction the result is empty text, and both int64 extremes
  // land there.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {999, "1970-01-01T00:00:00Z"},
      {86'400'999, "1970-01-02T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-1000, "1969-12-31T23:59:59Z"},
      {-1001, "1969-12-31T23:59:58Z"},
      {951'782'400'000, "2000-02-29T00:00:00Z"},
      {1'700'000'000'123, "2023-11-14T22:13:20Z"},
      {253'402'300'799'000, "9999-12-31T23:59:59Z"},
      {253'402'300'800'000, "+10000-01-01T00:00:00Z"},
      {-62'167'219'200'000, "0000-01-01T00:00:00Z"},
      {-62'167'219'201'000, "-0001-12-31T23:59:59Z"},
      {8'210'298'412'799'000, "+262143-12-31T23:59:59Z"},
      {8'210'298'412'800'000, ""},
      {-8'334'601'228'800'000, "-262143-01-01T00:00:00Z"},
      {-8'334'601'228'800'001, ""},
      {max, ""},
      {min, ""},
  };
  for (const auto& [millis, expected] : cases) EXPECT_EQ(format_utc_millis(millis), expected) << millis;
}

TEST(FormatUtc, SecondsWithANanosecondPart) {
  EXPECT_EQ(format_utc_secs(0, 0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_utc_secs(59, 1'999'999'999), "1970-01-01T00:00:59Z");  // a leap second shows as :59
  // A nanosecond part of 2'000'000'000 or more is refused with nullopt, whereas the millisecond
  // form signals its out-of-range input with empty text.
  EXPECT_EQ(format_utc_secs(0, 2'000'000'000), std::nullopt);
  EXPECT_EQ(format_utc_secs(-1, 0), "1969-12-31T23:59:59Z");
  // 8'210'298'412'800 s is the millisecond limit divided by 1000, so both forms stop at the same
  // instant.
  EXPECT_EQ(format_utc_secs(8'210'298'412'800, 0), std::nullopt);
  EXPECT_EQ(format_utc_secs(std::numeric_limits<std::int64_t>::min(), 0), std::nullopt);
}

// The reader's error quotes the last bytes it read, which may end inside a character.
TEST(WireText, ReaderErrorsAreValidUtf8) {
  const auto read = model::parse_json_text("\x2d\xd3\x8a");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message,
            "syntax error while parsing value - invalid number; expected digit after '-'; last read: '-\uFFFD' at line "
            "1 column 2");
  // The same repair applies to the text of a broker error, which also gains the "HTTP error: "
  // prefix.
  const auto error = broker::BrokerError::http("Order rejected: HTTP 400 caf\xc3");
  EXPECT_EQ(error.text(), "HTTP error: Order rejected: HTTP 400 caf\uFFFD");
}

}  // namespace
}  // namespace kestrune::dxtrade::push
