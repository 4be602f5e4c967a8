#include "app/argument_reader.h"

#include <gtest/gtest.h>

#include "app/command_args.h"

namespace kestrune::app {
namespace {

TEST(ArgumentReader, DecodesPlaceOrderValues) {
  auto in =
      ArgumentReader::parse(
          "place_order",
          R"({"symbol":"aapl","side":"SELL","orderType":"LIMIT","quantity":100,"price":null,"stopPrice":2.5,"tif":"GTC"})")
          .value();
  const auto decoded = PlaceOrderArgs::read(in);
  ASSERT_FALSE(in.error()) << *in.error();
  EXPECT_EQ(decoded.symbol, "aapl");
  EXPECT_EQ(decoded.side, "SELL");
  EXPECT_EQ(decoded.order_type, "LIMIT");
  EXPECT_EQ(decoded.quantity, 100.0);
  EXPECT_EQ(decoded.price, std::nullopt);  // null is none, as absent is
  EXPECT_EQ(decoded.stop_price, 2.5);
  EXPECT_EQ(decoded.tif, "GTC");
}

TEST(ArgumentReader, KeepsTheFirstFailureOnly) {
  auto in = ArgumentReader::parse("close_symbol_position", R"({"symbol":1,"fraction":"x"})").value();
  CloseSymbolPositionArgs::read(in);
  ASSERT_TRUE(in.error());
  EXPECT_EQ(*in.error(),
            "Invalid argument \"symbol\" of command close_symbol_position: expected a string, found the number 1");
}

TEST(ArgumentReader, RefusesTextThatIsNoArgumentObject) {
  const struct {
    const char* json;
    const char* refusal;
  } cases[] = {
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
       "column 0"},
      {"{\"symbol\":\n\"a\",}",
       "syntax error while parsing object key - unexpected '}'; expected string literal "
       "at line 2 column 5"},
      {"[1]", "expected an object, found an array"},
      {" \"x\" ", "expected an object, found a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto parsed = ArgumentReader::parse("close_window", c.json);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), std::string("Invalid arguments of command close_window: ") + c.refusal);
  }
}

// A key given twice holds its last value, as the tree keeps it.
TEST(ArgumentReader, RepeatedKeyReadsItsLastValue) {
  auto in = ArgumentReader::parse("close_symbol_position", R"({"symbol":"A","fraction":0.5,"symbol":2})").value();
  CloseSymbolPositionArgs::read(in);
  ASSERT_TRUE(in.error());
  EXPECT_EQ(*in.error(),
            "Invalid argument \"symbol\" of command close_symbol_position: expected a string, found the number 2");
}

TEST(ArgumentReader, CloseWindowTakesTheCallingWindowNotAKey) {
  auto in = ArgumentReader::parse("close_window", R"({"window_label":"other"})", "main").value();
  EXPECT_EQ(CloseWindowArgs::read(in).window_label, "main");
}

struct IntegerCase {
  const char* json;
  std::optional<std::int64_t> accepted;  // none: refused
};

TEST(ArgumentValue, IntegersMustBeWholeAndInRange) {
  const IntegerCase int32_cases[] = {
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0", 0},
      {"1.0", std::nullopt},
      {"-0.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"7\"", std::nullopt},
  };
  for (const auto& row : int32_cases) {
    SCOPED_TRACE(row.json);
    const auto decoded = as_integer<std::int32_t>(nlohmann::json::parse(row.json));
    ASSERT_EQ(decoded.has_value(), row.accepted.has_value()) << (decoded ? "" : decoded.error());
    if (decoded) {
      EXPECT_EQ(*decoded, *row.accepted);
    }
  }
  EXPECT_EQ(as_integer<std::int32_t>(nlohmann::json::parse("2147483648")).error(),
            "expected a whole number from -2147483648 to 2147483647, found the number 2147483648");

  const IntegerCase int64_cases[] = {
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551616", std::nullopt},  // beyond 64 bits: read as a double
  };
  for (const auto& row : int64_cases) {
    SCOPED_TRACE(row.json);
    const auto decoded = as_integer<std::int64_t>(nlohmann::json::parse(row.json));
    ASSERT_EQ(decoded.has_value(), row.accepted.has_value());
    if (decoded) {
      EXPECT_EQ(*decoded, *row.accepted);
    }
  }
}

}  // namespace
}  // namespace kestrune::app
