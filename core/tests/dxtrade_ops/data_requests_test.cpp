// The requests that ask the server to push data (quotes, depth, time and sales, order
// history): their exact bodies, and that no reply or failure ever reaches the caller. Also
// the operations that send nothing at all.
#include <gtest/gtest.h>

#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

// One request as method, target and body, comparable and printable so a failed EXPECT_EQ shows
// each request.
struct Sent {
  std::string method;
  std::string target;
  std::string body;
  friend bool operator==(const Sent&, const Sent&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.method << ' ' << sent.target << ' ' << sent.body;
  }
};

// In the order the fake received them.
std::vector<Sent> sent(const fake_dxtrade::FakeDxTrade& fake) {
  std::vector<Sent> all;
  for (const auto& request : fake.requests()) all.push_back({request.method, request.target, request.body});
  return all;
}

// A quote subscription is two PUTs, instruments then market data, with the symbols in the caller's
// order and the quote in A"B JSON-escaped; an empty list still sends both.
TEST(DataRequests, QuotesSubscribeInstrumentsThenMarketData) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  ASSERT_TRUE(test.broker.subscribe_quotes({"ZZ", "A\"B", "AA"}));
  ASSERT_TRUE(test.broker.subscribe_quotes({}));
  const std::vector<Sent> expected = {
      {"PUT", "/api/instruments/subscribeInstrumentSymbols", R"({"instruments":["ZZ","A\"B","AA"]})"},
      {"PUT", "/api/marketdata", R"({"symbolsToAdd":["ZZ","A\"B","AA"],"symbolsToRemove":[]})"},
      {"PUT", "/api/instruments/subscribeInstrumentSymbols", R"({"instruments":[]})"},
      {"PUT", "/api/marketdata", R"({"symbolsToAdd":[],"symbolsToRemove":[]})"},
  };
  EXPECT_EQ(sent(fake), expected);
}

// Each symbol gets two entries, ORDER then COMPOSITE_REGIONAL, in the list for additions or
// removals it was passed in.
TEST(DataRequests, DepthAsksForBothBooksOfEverySymbol) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  ASSERT_TRUE(test.broker.subscribe_depth({"A", "B"}, {}));
  ASSERT_TRUE(test.broker.subscribe_depth({}, {"C"}));
  const std::vector<Sent> expected = {
      {"PUT", "/api/marketdepth",
       R"({"symbolsToAdd":[{"modelFilter":"ORDER","symbol":"A"},{"modelFilter":"COMPOSITE_REGIONAL","symbol":"A"},)"
       R"({"modelFilter":"ORDER","symbol":"B"},{"modelFilter":"COMPOSITE_REGIONAL","symbol":"B"}],"symbolsToRemove":[]})"},
      {"PUT", "/api/marketdepth",
       R"({"symbolsToAdd":[],"symbolsToRemove":[{"modelFilter":"ORDER","symbol":"C"},)"
       R"({"modelFilter":"COMPOSITE_REGIONAL","symbol":"C"}]})"},
  };
  EXPECT_EQ(sent(fake), expected);
}

// The history range goes in the query as given, a negative start included, with an empty body.
TEST(DataRequests, TimeAndSalesAndHistory) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  ASSERT_TRUE(test.broker.subscribe_time_and_sales({"A", "B"}, {"C"}));
  ASSERT_TRUE(test.broker.request_order_history(-5, 1'700'000'000'000));
  const std::vector<Sent> expected = {
      {"PUT", "/api/timeandsale", R"({"symbolsToAdd":["A","B"],"symbolsToRemove":["C"]})"},
      {"POST", "/api/orders/historyToOrders?from=-5&to=1700000000000", ""},
  };
  EXPECT_EQ(sent(fake), expected);
  // An empty POST body still states its length as 0.
  EXPECT_EQ(fake.requests().back().header("Content-Length"), "0");
}

// Every data request reports success whether the server refuses it or never answers.
TEST(DataRequests, RefusalsAndFailuresAreInvisible) {
  fake_dxtrade::FakeDxTrade fake;
  for (const char* path :
       {"/api/instruments/subscribeInstrumentSymbols", "/api/marketdata", "/api/marketdepth", "/api/timeandsale"}) {
    // Each PUT endpoint answers 500 and history 503.
    fake.reply("PUT", path, FakeReply::json("down", 500));
  }
  fake.reply("POST", "/api/orders/historyToOrders", FakeReply::json("down", 503));
  auto test = make_broker(fake);
  StderrCapture quiet;
  EXPECT_TRUE(test.broker.subscribe_quotes({"A"}));
  EXPECT_TRUE(test.broker.subscribe_depth({"A"}, {}));
  EXPECT_TRUE(test.broker.subscribe_time_and_sales({"A"}, {}));
  EXPECT_TRUE(test.broker.request_order_history(0, 1));
  // A failed first request does not keep the second one of a quote subscription back.
  EXPECT_EQ(fake.requests().size(), 5u);

  for (const char* path :
       {"/api/instruments/subscribeInstrumentSymbols", "/api/marketdata", "/api/marketdepth", "/api/timeandsale"}) {
    // 30 s delays against the 100 ms timeout of the broker made below, so every call times out.
    fake.reply("PUT", path, {200, {}, "{}", std::chrono::seconds(30)});
  }
  fake.reply("POST", "/api/orders/historyToOrders", {200, {}, "{}", std::chrono::seconds(30)});
  auto impatient = make_broker(fake, {.request_timeout = std::chrono::milliseconds(100)});
  EXPECT_TRUE(impatient.broker.subscribe_quotes({"A"}));
  EXPECT_TRUE(impatient.broker.subscribe_depth({"A"}, {}));
  EXPECT_TRUE(impatient.broker.subscribe_time_and_sales({"A"}, {}));
  EXPECT_TRUE(impatient.broker.request_order_history(0, 1));
  // The client gave up after its timeout, which may come before the server has read the
  // request on a busy machine: each one is waited for, not counted at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (const char* path : {"/api/instruments/subscribeInstrumentSymbols", "/api/marketdata", "/api/marketdepth",
                           "/api/timeandsale", "/api/orders/historyToOrders"}) {
    // Two per path: one from the refused round and one from the timed-out round.
    EXPECT_TRUE(fake.wait_for_requests(path, 2, deadline)) << path;
  }
  // The five refused requests plus the five that timed out.
  EXPECT_EQ(fake.requests().size(), 10u);
}

// Positions and orders come back empty without a request, and fetched_lists reports neither list
// as fetched.
TEST(DataRequests, PositionsOrdersNameAndDisconnectSendNothing) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  const auto positions = test.broker.get_positions();
  const auto orders = test.broker.get_orders();
  ASSERT_TRUE(positions && orders);
  EXPECT_TRUE(positions->empty());
  EXPECT_TRUE(orders->empty());
  EXPECT_EQ(test.broker.broker_name(), "dxtrade");
  const broker::FetchedLists fetched = test.broker.fetched_lists();
  EXPECT_FALSE(fetched.positions);
  EXPECT_FALSE(fetched.orders);
  test.broker.disconnect();
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace kestrune::dxtrade
