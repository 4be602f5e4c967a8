// The pieces of an order body that are easiest to get wrong at the edges: which instrument
// ids are numbers, and the request number drawn from a UUID.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "dxtrade/order_body.h"
#include "dxtrade/random_uuid.h"
#include "dxtrade/request_id.h"

namespace kestrune::dxtrade {
namespace {

// Each case pairs a text with what leg_instrument_id must return, where nullopt means the text is
// not read as an id. The int64 bounds are accepted exactly, and one past the maximum is refused
// rather than wrapped.
TEST(OrderParts, InstrumentIdReadsOnlyWholeSignedDecimals) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"00042", 42},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-7", std::nullopt},
      {"--7", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"4.2", std::nullopt},
      {"0x1F", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  // The text is quoted in the failure message so that empty or space-padded cases can still be
  // told apart.
  for (const auto& [text, expected] : cases) EXPECT_EQ(leg_instrument_id(text), expected) << '"' << text << '"';
}

TEST(OrderParts, OnlyPositiveFiniteQuantitiesAreOrders) {
  EXPECT_TRUE(is_order_quantity(1));
  EXPECT_TRUE(is_order_quantity(0.5));
  EXPECT_TRUE(is_order_quantity(1e20));
  // Negative zero compares equal to zero, so it is listed on its own to show that it is refused as
  // well. NaN and both infinities are refused because they are not finite.
  for (const double refused : {0.0, -0.0, -100.0, std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(is_order_quantity(refused)) << refused;
  }
}

// The 16 bytes are read as one big-endian number, taken modulo 9000 and raised by 1000, so every
// result lies from 1000 to 9999.
TEST(OrderParts, RequestNumberIsTheBigEndianValueModulo9000Plus1000) {
  Uuid uuid{};
  EXPECT_EQ(request_number(uuid), 1000u);
  // Only the last byte is set to 1, which gives 1001, so the last byte counts as the least
  // significant one, as a big-endian reading needs.
  uuid.back() = 1;
  EXPECT_EQ(request_number(uuid), 1001u);
  uuid.fill(0xFF);
  EXPECT_EQ(request_number(uuid), 8455u);  // (2^128 - 1) mod 9000 + 1000
  uuid = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(request_number(uuid), 5215u);
  // The id is "gwt-uid-", then the number, a dash and the tracking id. An empty tracking id leaves
  // the final dash in place.
  EXPECT_EQ(request_id(uuid, "track"), "gwt-uid-5215-track");
  EXPECT_EQ(request_id(uuid, ""), "gwt-uid-5215-");
}

TEST(OrderParts, RandomUuidsAreVersion4InCanonicalText) {
  // Lowercase canonical text with the version digit 4 and a variant digit of 8, 9, a or b.
  const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const auto first = random_uuid_v4();
  const auto second = random_uuid_v4();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::regex_match(uuid_text(*first), canonical)) << uuid_text(*first);
  // Two draws are compared only for inequality; the test does not measure randomness any further.
  EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace kestrune::dxtrade
