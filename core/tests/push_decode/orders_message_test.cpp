/*
 * Tests how ORDERS decoding fills members the server omits, using the envelope's account id and
 * other members of the same order. The filled members are account, instrument, side, time in
 * force, issue time and transaction time. In every case shown, a member the order does send wins.
 * A second test shows that a bad number inside an order only empties that field and that list
 * order and the array form are kept.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "push_fixtures.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::push {
namespace {

using testing::decode;

// The six fields that decoding may fill in, as one debug text.
std::string filled_fields(const model::Order& order) {
  // std::tie makes a tuple of references, which debug_text prints as a parenthesised list with
  // Some or None for each optional field.
  return text::debug_text(std::tie(order.account, order.instrument, order.side, order.tif, order.issue_time,
                                   order.transaction_time));
}

TEST(OrdersMessage, FillsWhatTheServerLeavesOut) {
  struct Case {
    const char* order;
    const char* account_id;  // the envelope's, as JSON
    const char* filled;      // (account, instrument, side, tif, issue time, transaction time)
  };
  // A numeric envelope id becomes text, and an empty one counts as none. The instrument is the
  // smallest key in byte order, so "B" sorts before "b". The side follows the sign of a numeric
  // quantity, with zero counting as BUY, and a text quantity gives none. The issue time is
  // createdTime in milliseconds truncated to seconds; the largest 64-bit value gives empty text.
  // lastFillTime wins even at 0, and 86400000 ms is one day, hence 1970-01-02.
  const std::vector<Case> cases = {
      {"{}", "null", "(None, None, None, None, None, None)"},
      // account
      {"{}", R"("ENV")", R"((Some("ENV"), None, None, None, None, None))"},
      {"{}", "12345", R"((Some("12345"), None, None, None, None, None))"},
      {R"({"account":"OWN"})", R"("ENV")", R"((Some("OWN"), None, None, None, None, None))"},
      {"{}", R"("")", "(None, None, None, None, None, None)"},
      // instrument: the smallest key, whatever order the server sent
      {R"({"instruments":{"MSFT":1,"AAPL":2}})", "null", R"((None, Some("AAPL"), None, None, None, None))"},
      {R"({"instruments":{"b":1,"B":2}})", "null", R"((None, Some("B"), None, None, None, None))"},
      {R"({"instruments":{}})", "null", "(None, None, None, None, None, None)"},
      {R"({"instruments":["AAPL"]})", "null", "(None, None, None, None, None, None)"},
      {R"({"instrument":"X","instruments":{"A":1}})", "null", R"((None, Some("X"), None, None, None, None))"},
      // side from the quantity's sign
      {R"({"quantity":-3})", "null", R"((None, None, Some("SELL"), None, None, None))"},
      {R"({"quantity":0})", "null", R"((None, None, Some("BUY"), None, None, None))"},
      {R"({"quantity":2.5})", "null", R"((None, None, Some("BUY"), None, None, None))"},
      {R"({"quantity":"-3"})", "null", "(None, None, None, None, None, None)"},
      {R"({"side":"SELL_SHORT","quantity":5})", "null", R"((None, None, Some("SELL_SHORT"), None, None, None))"},
      // tif
      {R"({"timeInForce":"DAY"})", "null", R"((None, None, None, Some("DAY"), None, None))"},
      {R"({"tif":"GTC","timeInForce":"DAY"})", "null", R"((None, None, None, Some("GTC"), None, None))"},
      // issue time from the created time, milliseconds dropped
      {R"({"createdTime":999})", "null", R"((None, None, None, None, Some("1970-01-01T00:00:00Z"), None))"},
      {R"({"issueTime":"as sent","createdTime":999})", "null", R"((None, None, None, None, Some("as sent"), None))"},
      {R"({"createdTime":9223372036854775807})", "null", R"((None, None, None, None, Some(""), None))"},
      // transaction time from the last fill, else the modification
      {R"({"modifiedTime":86400000,"lastFillTime":0})", "null",
       R"((None, None, None, None, None, Some("1970-01-01T00:00:00Z")))"},
      {R"({"modifiedTime":86400000})", "null", R"((None, None, None, None, None, Some("1970-01-02T00:00:00Z")))"},
      {R"({"transactionTime":"t","lastFillTime":1})", "null", R"((None, None, None, None, None, Some("t")))"},
  };
  for (const auto& c : cases) {
    // Each order goes in as a one-element list, the form an ORDERS body takes.
    const std::string body = std::string("[") + c.order + "]";
    // The account id is JSON text, so "null" means no id and "12345" is a number.
    const WsMessage message = decode("ORDERS", body, c.account_id);
    ASSERT_TRUE(std::holds_alternative<message::Orders>(message)) << c.order;
    const auto& orders = std::get<message::Orders>(message).orders;
    ASSERT_EQ(orders.size(), 1u) << c.order;
    EXPECT_EQ(filled_fields(orders[0]), c.filled) << c.order << " in " << c.account_id;
  }
}

TEST(OrdersMessage, ReadsLenientNumbersAndKeepsListOrder) {
  const WsMessage message = decode("ORDERS", R"([
      {"orderId":17,"orderCode":"C1","legs":[{"instrument":"AAPL","quantity":"2","price":1.5}],
       "quantity":10,"limitPrice":"abc","instruments":{"AAPL":{"id":1}},"createdTime":1700000000000},
      ["A9","o2"]])", "5");
  ASSERT_TRUE(std::holds_alternative<message::Orders>(message));
  const auto& orders = std::get<message::Orders>(message);
  EXPECT_EQ(orders.account_id, "5");
  ASSERT_EQ(orders.orders.size(), 2u);
  const auto& first = orders.orders[0];
  EXPECT_EQ(first.order_id, "17");
  // "abc" as limitPrice and "2" as the leg quantity become none without losing the order, unlike
  // the strict market-data fields.
  EXPECT_EQ(first.limit_price, std::nullopt);
  ASSERT_TRUE(first.legs.has_value());
  EXPECT_EQ((*first.legs)[0].quantity, std::nullopt);
  EXPECT_EQ((*first.legs)[0].price, 1.5);
  // The account comes from the envelope "5" and the instrument from the only key of instruments,
  // whose value may be an object. The side is BUY from quantity 10, and 1700000000000 ms gives
  // 2023-11-14T22:13:20Z.
  EXPECT_EQ(filled_fields(first), R"((Some("5"), Some("AAPL"), Some("BUY"), None, Some("2023-11-14T22:13:20Z"), None))");
  EXPECT_EQ(orders.orders[1].account, "A9");  // array form: account first
  EXPECT_EQ(orders.orders[1].order_id, "o2");
}

}  // namespace
}  // namespace kestrune::dxtrade::push
