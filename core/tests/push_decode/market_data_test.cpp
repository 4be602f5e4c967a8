/*
 * Decodes single QUOTE, TRADE and SUMMARY envelopes on their own, with no state. Quotes and trades
 * become PriceQuote lists, compared through their debug texts. Summaries are validated but give an
 * empty list. One element that does not read turns the whole message into Unknown, holding the
 * body as sent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "push_fixtures.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::push {
namespace {

using nlohmann::json;
using testing::decode;

// The quotes of a Quotes or Trades message as debug texts; "Unknown" when it did not read.
std::vector<std::string> quote_texts(const WsMessage& message) {
  // Points at the quote list of either variant so both print alike. Any other variant yields one
  // entry with its label, so a failed decode shows up as a mismatch rather than a bad access.
  const std::vector<model::PriceQuote>* quotes = nullptr;
  if (const auto* q = std::get_if<message::Quotes>(&message)) quotes = &q->quotes;
  if (const auto* t = std::get_if<message::Trades>(&message)) quotes = &t->quotes;
  if (!quotes) return {std::string(message_label(message))};
  std::vector<std::string> texts;
  for (const auto& quote : *quotes) texts.push_back(text::debug_text(quote));
  return texts;
}

TEST(MarketDataMessages, QuotesTakeTheMarkPriceAsLastAndNeverAVolume) {
  struct Case {
    const char* body;
    std::vector<std::string> quotes;
  };
  // In object form, markPrice goes to last and volume is dropped even when sent. In array form,
  // symbol, bid, ask, last and timestamp are read by position, with a null meaning absent.
  // Whole-number prices print as doubles, so 10 prints as 10.0.
  const std::vector<Case> cases = {
      {R"([{"symbol":"X","bid":1.5,"ask":1.6,"markPrice":1.55,"date":17,"volume":9}])",
       {R"(PriceQuote { symbol: "X", bid: Some(1.5), ask: Some(1.6), last: Some(1.55), timestamp: Some(17), volume: None })"}},
      {R"([{"symbol":"X","bid":10}])",
       {R"(PriceQuote { symbol: "X", bid: Some(10.0), ask: None, last: None, timestamp: None, volume: None })"}},
      {R"([["X",1,null,2.5,1700000000000]])",
       {R"(PriceQuote { symbol: "X", bid: Some(1.0), ask: None, last: Some(2.5), timestamp: Some(1700000000000), volume: None })"}},
      // Records without a symbol are left out; an empty symbol is one.
      {R"([{"bid":1},{"symbol":null,"ask":2},{"symbol":"","ask":3},[]])",
       {R"(PriceQuote { symbol: "", bid: None, ask: Some(3.0), last: None, timestamp: None, volume: None })"}},
      {"[]", {}},
      // The same symbol twice stays twice, in order.
      {R"([{"symbol":"X","bid":1},{"symbol":"X","ask":2}])",
       {R"(PriceQuote { symbol: "X", bid: Some(1.0), ask: None, last: None, timestamp: None, volume: None })",
        R"(PriceQuote { symbol: "X", bid: None, ask: Some(2.0), last: None, timestamp: None, volume: None })"}},
  };
  for (const auto& [body, quotes] : cases) EXPECT_EQ(quote_texts(decode("QUOTE", body)), quotes) << body;
}

TEST(MarketDataMessages, TradesTakeLastTimeAndVolumeAndDropTheRest) {
  // Last, time and volume are kept while quantity, lastDirection and bid are dropped. The second
  // element lacks a symbol, so only one quote remains.
  EXPECT_EQ(quote_texts(decode("TRADE", R"([{"symbol":"X","last":2.5,"volume":300,"time":99,"quantity":5,)"
                                        R"("lastDirection":1,"bid":7},{"last":1}])")),
            std::vector<std::string>{R"(PriceQuote { symbol: "X", bid: None, ask: None, last: Some(2.5), )"
                                     R"(timestamp: Some(99), volume: Some(300) })"});
  // In array form, position two is last, three the volume and five the time; the values at
  // positions four and six do not appear.
  EXPECT_EQ(quote_texts(decode("TRADE", R"([["Y",3,10,1,5,-1]])")),
            std::vector<std::string>{R"(PriceQuote { symbol: "Y", bid: None, ask: None, last: Some(3.0), )"
                                     R"(timestamp: Some(5), volume: Some(10) })"});
}

TEST(MarketDataMessages, SummariesAreValidatedAndYieldNothing) {
  for (const char* body : {"[]", R"([{"symbol":"X","dayHigh":10.5,"dayLow":9,"openInterest":3}])",
                           R"([{"symbol":"X","dayHigh":"NaN","dayLow":"nan","dayOpen":"12.5","prevDayClose":null}])",
                           R"([["X","NaN","1e3",null,"-inf","+2",7,8]])"}) {
    EXPECT_EQ(decode("SUMMARY", body), WsMessage(message::Summaries{})) << body;
  }
}

// One element of the wrong kind loses the whole message, which keeps its body as sent.
TEST(MarketDataMessages, BadElementsMakeTheMessageUnknown) {
  // Failing inputs include a body that is not a list, a bare text element, a price sent as text, a
  // date written as a fraction (17.0 included) or one past the largest signed 64-bit value, and a
  // six-element quote array. For trades, a fractional volume or quantity and a text direction also
  // fail. For summaries, so do a text that is no number, a leading space, a boolean, or
  // openInterest as text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"QUOTE", R"({"symbol":"X"})"},
      {"QUOTE", "null"},
      {"QUOTE", R"(["X"])"},
      {"QUOTE", R"([{"symbol":"X","bid":1},{"symbol":"Y","bid":"10"}])"},
      {"QUOTE", R"([{"symbol":"X","date":1.7e12}])"},
      {"QUOTE", R"([{"symbol":"X","date":17.0}])"},
      {"QUOTE", R"([{"symbol":"X","date":9223372036854775808}])"},
      {"QUOTE", R"([{"symbol":7}])"},
      {"QUOTE", R"([["X",1,2,3,4,5]])"},
      {"TRADE", R"([{"symbol":"X","volume":100.0}])"},
      {"TRADE", R"([{"symbol":"X","lastDirection":"UP"}])"},
      {"TRADE", R"([{"symbol":"X","quantity":1.5}])"},
      {"TRADE", R"([{"symbol":"X","last":"2.5"}])"},
      {"SUMMARY", R"([{"symbol":"X","dayHigh":"abc"}])"},
      {"SUMMARY", R"([{"symbol":"X","dayHigh":true}])"},
      {"SUMMARY", R"([{"symbol":"X","dayClosePrice":" 1"}])"},
      {"SUMMARY", R"([{"symbol":"X","openInterest":"3"}])"},
      {"SUMMARY", R"({})"},
  };
  for (const auto& [type, body] : cases) {
    // Unknown is compared with the reparsed body, so the message must hold the JSON exactly as
    // received.
    EXPECT_EQ(decode(type, body), WsMessage(message::Unknown{type, json::parse(body)})) << type << " " << body;
  }
}

}  // namespace
}  // namespace kestrune::dxtrade::push
