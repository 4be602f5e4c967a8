// Without an account id (a snapshot that named none, or an empty one) no order, cancel or
// short-locate request goes out: the server would get "accountId":"" and pick an account.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

TEST(EmptyAccount, NoTradingRequestGoesOut) {
  struct Case {
    const char* name;
    std::optional<std::string> account_id;
    std::function<bool(DxTradeBroker&)> call;  // true when the call failed with the refusal
  };
  const auto refused = [](const auto& result) {
    return !result &&
           result.error().text() == "HTTP error: No account to send the request for: the account id is empty";
  };
  const std::vector<Case> cases = {
      {"order without an account", std::nullopt,
       [&](DxTradeBroker& broker) {
         return refused(broker.place_order("ABC", "BUY", "MARKET", 5, {}, {}, "DAY", {}, {}));
       }},
      {"order for the account \"\"", "",
       [&](DxTradeBroker& broker) {
         return refused(broker.place_order("ABC", "BUY", "MARKET", 5, {}, {}, "DAY", {}, {}));
       }},
      {"cancel for the account \"\"", "ACC-1",
       [&](DxTradeBroker& broker) { return refused(broker.cancel_order("", "O-1")); }},
      {"locate request", std::nullopt,
       [&](DxTradeBroker& broker) { return refused(broker.request_short_locate("ABC", 100, "LOCATE1")); }},
      {"locate accept", "", [&](DxTradeBroker& broker) { return refused(broker.accept_short_locate("L-1")); }},
      {"locate decline", std::nullopt,
       [&](DxTradeBroker& broker) { return refused(broker.decline_short_locate("L-1")); }},
  };
  fake_dxtrade::FakeDxTrade fake;
  for (const auto& c : cases) {
    auto test = make_broker(fake, {.account_id = c.account_id});
    StderrCapture quiet;
    EXPECT_TRUE(c.call(test.broker)) << c.name;
  }
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace kestrune::dxtrade
