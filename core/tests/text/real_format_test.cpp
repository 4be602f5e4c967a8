/*
 * Tests the four double layouts, real_json, real_debug, real_plain and real_toml, against one
 * table and against a generated sample. The table fixes each layout's choice between positional
 * and exponent form, its spelling of NaN and infinities, and whether whole values keep .0. The
 * sample checks that the values read back exactly through strtod and that real_json matches the
 * TOML or debug layout, depending on magnitude.
 */
#include "text/real_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kestrune::text {
namespace {

// One row per value, with the exact text each of the four layouts must give.
struct RealCase {
  double value;
  const char* json;
  const char* debug;
  const char* plain;
  const char* toml;
};

constexpr double inf = std::numeric_limits<double>::infinity();

// Rows sit at the switch points: 1e-5 is positional in JSON but 1e-5 in debug, 1e16 is 1e+16 in
// JSON and 1e16 in debug, 1e21 is where TOML turns to exponents, and plain stays positional in
// every row; JSON writes null for NaN and both infinities.
const RealCase real_cases[] = {
    {0.0, "0.0", "0.0", "0", "0.0"},
    {-0.0, "-0.0", "-0.0", "-0", "-0.0"},
    {100.0, "100.0", "100.0", "100", "100.0"},
    {1234567.0, "1234567.0", "1234567.0", "1234567", "1234567.0"},
    {0.5, "0.5", "0.5", "0.5", "0.5"},
    {-12.34, "-12.34", "-12.34", "-12.34", "-12.34"},
    {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
    {1e-4, "0.0001", "0.0001", "0.0001", "0.0001"},
    {1e-5, "0.00001", "1e-5", "0.00001", "0.00001"},
    {1e-6, "1e-6", "1e-6", "0.000001", "0.000001"},
    {0.000123, "0.000123", "0.000123", "0.000123", "0.000123"},
    {2.5e-7, "2.5e-7", "2.5e-7", "0.00000025", "0.00000025"},
    {1e15, "1000000000000000.0", "1000000000000000.0", "1000000000000000", "1000000000000000.0"},
    {1e16, "1e+16", "1e16", "10000000000000000", "10000000000000000.0"},
    {-1e16, "-1e+16", "-1e16", "-10000000000000000", "-10000000000000000.0"},
    {1.2345e20, "1.2345e+20", "1.2345e20", "123450000000000000000", "123450000000000000000.0"},
    {1e21, "1e+21", "1e21", "1000000000000000000000", "1e21"},
    {1.5e-8, "1.5e-8", "1.5e-8", "0.000000015", "1.5e-8"},
    {std::numeric_limits<double>::quiet_NaN(), "null", "NaN", "NaN", "nan"},
    {inf, "null", "inf", "inf", "inf"},
    {-inf, "null", "-inf", "-inf", "-inf"},
};

TEST(RealFormat, EveryLayoutFromOneTable) {
  for (const auto& c : real_cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(real_json(c.value), c.json);
    EXPECT_EQ(real_debug(c.value), c.debug);
    EXPECT_EQ(real_plain(c.value), c.plain);
    EXPECT_EQ(real_toml(c.value), c.toml);
  }
}

// Largest, smallest normal and smallest subnormal doubles must come back bit-equal through strtod
// in every layout, compared exactly, not within a tolerance.
TEST(RealFormat, ExtremesReadBackExactly) {
  for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                       std::numeric_limits<double>::denorm_min(), -123456.789e-300}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(std::strtod(real_json(value).c_str(), nullptr), value);
    EXPECT_EQ(std::strtod(real_debug(value).c_str(), nullptr), value);
    EXPECT_EQ(std::strtod(real_plain(value).c_str(), nullptr), value);
    EXPECT_EQ(std::strtod(real_toml(value).c_str(), nullptr), value);
  }
  // The smallest subnormal is written with its shortest digits, 5e-324, not a long expansion.
  EXPECT_EQ(real_json(5e-324), "5e-324");
  EXPECT_EQ(real_toml(5e-324), "5e-324");
  EXPECT_EQ(real_toml(-std::numeric_limits<double>::max()), "-1.7976931348623157e308");
  EXPECT_EQ(real_debug(std::numeric_limits<double>::max()), "1.7976931348623157e308");
}

// Values at the edges of the JSON layouts and of exact integers, prices as they come, and
// random bit patterns across the whole range.
std::vector<double> sample_reals() {
  std::vector<double> values;
  // Edges are the JSON positional bounds 1e-5 and 1e16, 2^53 where doubles stop being exact
  // integers, 1e15, 1.0 and 0.1.
  for (double edge : {1e-5, 1e16, 9007199254740992.0, 1e15, 1.0, 0.1}) {
    double below = edge;
    double above = edge;
    // On step 0, below and above both equal the edge, so the edge goes in twice; steps 1 to 3 add
    // the three nearest doubles on each side, each with its negative, 16 values per edge.
    for (int step = 0; step < 4; ++step) {
      values.insert(values.end(), {below, above, -below, -above});
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, inf);
    }
  }
  // A fixed seed gives the same sample on every run, so a failure can be reproduced.
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<std::int64_t> ticks(0, 100'000'000);
  for (int i = 0; i < 20'000; ++i) {
    // Cents up to one million, values up to 1 in 1e-8 steps, and values up to 1e16 in steps of
    // 1e8.
    values.push_back(static_cast<double>(ticks(random)) / 100.0);
    values.push_back(static_cast<double>(ticks(random)) / 1e8);
    values.push_back(static_cast<double>(ticks(random)) * 1e8);
    // Random 64-bit patterns read as doubles reach every exponent; NaN and infinity are dropped,
    // because the table already fixes their layouts.
    const auto bits = std::bit_cast<double>(random());
    if (std::isfinite(bits)) values.push_back(bits);
  }
  return values;
}

// The JSON layout is the TOML one inside its positional range and the debug one, with a
// '+' on the exponent, outside it; each value reads back exactly.
TEST(RealFormat, JsonAgreesWithTheOtherLayouts) {
  for (const double value : sample_reals()) {
    const auto json = real_json(value);
    SCOPED_TRACE(json);
    const double magnitude = std::abs(value);
    // The positional range is 1e-5 inclusive to 1e16 exclusive, plus zero; -0.0 == 0.0, so
    // negative zero takes this branch too.
    if (value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
      ASSERT_EQ(json, real_toml(value));
    } else {
      auto expected = real_debug(value);
      const auto e_at = expected.find('e');
      // Debug writes 1e16 where JSON writes 1e+16, so a + goes after the e unless the exponent is
      // negative.
      if (expected[e_at + 1] != '-') expected.insert(e_at + 1, "+");
      ASSERT_EQ(json, expected);
    }
    // Whatever the layout, the JSON text must parse back to the very same double.
    ASSERT_EQ(std::strtod(json.c_str(), nullptr), value);
  }
}

}  // namespace
}  // namespace kestrune::text
