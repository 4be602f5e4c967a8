/*
 * A table of query targets checks that query_value matches the whole parameter name (accountIdx is
 * not accountId), percent-decodes the value, returns an escape cut short as written, and gives an
 * empty string for a name without '='. It gives nothing when the name or the whole query is
 * absent.
 */
#include "demo_market/query_value.h"

#include <gtest/gtest.h>

namespace kestrune::demo_market {
namespace {

TEST(QueryValue, FindsTheNamedValueAndDecodesIt) {
  struct Case {
    const char* target;
    const char* name;
    std::optional<std::string> expected;
  };
  for (const auto& c : {
           Case{"/p?accountId=10001&orderChainId=1001", "orderChainId", "1001"},
           Case{"/p?accountIdx=1&accountId=2", "accountId", "2"},
           Case{"/p?symbol=BRK%2EB", "symbol", "BRK.B"},
           Case{"/p?symbol=A%2", "symbol", "A%2"},
           Case{"/p?flag&x=1", "flag", ""},
           Case{"/p?x=1", "symbol", std::nullopt},
           Case{"/p", "x", std::nullopt},
       }) {
    EXPECT_EQ(query_value(c.target, c.name), c.expected) << c.target;
  }
}

}  // namespace
}  // namespace kestrune::demo_market
