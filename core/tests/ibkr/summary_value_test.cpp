#include "ibkr/summary_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune::ibkr {
namespace {

TEST(SummaryValue, ReadsDecimalNumbersWithSignFractionAndExponent) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"0", 0},
      {"100", 100},
      {"100.0", 100},
      {"-12.5e3", -12500},
      {"+1", 1},
      {"1E-2", 0.01},
      {"1e+2", 100},
      {".5", 0.5},
      {"5.", 5},
      {"007", 7},
      {"-0", -0.0},
      {"123456.789", 123456.789},
      {"1.7976931348623155E308", 1.7976931348623155E308},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_summary_value(text), want) << text;
}

TEST(SummaryValue, ReadsInfinityAndNotANumberInAnyCase) {
  for (const std::string text : {"inf", "INF", "Infinity", "+inf", "-INFINITY"}) {
    const auto value = parse_summary_value(text);
    ASSERT_TRUE(value) << text;
    EXPECT_TRUE(std::isinf(*value)) << text;
    EXPECT_EQ(*value < 0, text.front() == '-') << text;
  }
  for (const std::string text : {"nan", "NaN", "-nan"}) {
    const auto value = parse_summary_value(text);
    ASSERT_TRUE(value) << text;
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
}

TEST(SummaryValue, SkipsTextsThatAreNotWholeNumbersAndTwsUnsetValue) {
  for (const std::string text : {"",
                                 " 1",
                                 "1 ",
                                 "1,234.50",
                                 "$100",
                                 "USD",
                                 "INDIVIDUAL",
                                 "+",
                                 "-",
                                 ".",
                                 "e5",
                                 "1e",
                                 "1e+",
                                 "++1",
                                 "+-1",
                                 "0x10",
                                 "nan(1)",
                                 "infin",
                                 "1.2.3",
                                 "1_000",
                                 "1.7976931348623157E308",
                                 "1.7976931348623157e+308"}) {
    EXPECT_EQ(parse_summary_value(text), std::nullopt) << '"' << text << '"';
  }
  // Past the range of a double: not a number the account can use.
  EXPECT_EQ(parse_summary_value("1e400"), std::nullopt);
}

}  // namespace
}  // namespace kestrune::ibkr
