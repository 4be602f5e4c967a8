/*
 * Checks how decode turns a push message type and body, plus an optional envelope account text,
 * into a WsMessage variant. Each test builds its JSON texts inline and calls decode from the
 * fixtures. It then compares the result with a hand-built message, with its message_label, or with
 * the lines from event_lines. Known type texts map to fixed labels. Any other type text, and any
 * body that fails to read in full, comes back as message::Unknown holding the type and the body
 * parsed as sent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dxtrade/push/dxtrade_account.h"
#include "dxtrade/push/parse_ws_message.h"
#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using nlohmann::json;
using testing::decode;
using testing::event_lines;

// Type matching is exact and case-sensitive. The second loop feeds near misses with changed case,
// padding, a trailing newline, or a shortened or lengthened name, and each of them must stay
// Unknown.
TEST(ParseWsMessage, TypeTextsAreComparedExactly) {
  struct Known {
    std::string type;
    std::string body;
    std::string label;
  };
  // Each body here is the smallest one that reads for its type. The four SHORT_LOCATE_* update
  // kinds all share the ShortLocateUpdate label, so several type texts can map to one label.
  const std::vector<Known> known = {
      {"ACCOUNTS", "{}", "Accounts"},
      {"ACCOUNT_SWITCHED", "{}", "AccountSwitched"},
      {"ACCOUNT_METRICS", R"({"allMetrics":{}})", "AccountMetrics"},
      {"ORDERS", "[]", "Orders"},
      {"POSITIONS", "[]", "Positions"},
      {"INSTRUMENTS", "[]", "Instruments"},
      {"QUOTE", "[]", "Quotes"},
      {"TRADE", "[]", "Trades"},
      {"SUMMARY", "[]", "Summaries"},
      {"SHORT_LOCATE_DESTINATIONS", "{}", "ShortLocateDestinations"},
      {"SHORT_LOCATE_ORDER", "[]", "ShortLocateOrders"},
      {"SHORT_LOCATE_UPDATE", R"({"id":"R1"})", "ShortLocateUpdate"},
      {"SHORT_LOCATE_QUOTE", R"({"id":"R1"})", "ShortLocateUpdate"},
      {"SHORT_LOCATE_STATUS", R"({"id":"R1"})", "ShortLocateUpdate"},
      {"SHORT_LOCATE_REQUEST", R"({"id":"R1"})", "ShortLocateUpdate"},
      {"ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{}})", "DefaultRoutes"},
      {"USER_SETTINGS", R"({"settings":{}})", "UserSettings"},
      {"LADDER", "[]", "Ladder"},
      {"TIME_AND_SALE", "[]", "TimeAndSale"},
  };
  // The type is streamed into each failed expectation, so the output names the row that broke.
  for (const auto& [type, body, label] : known) EXPECT_EQ(message_label(decode(type, body)), label) << type;
  for (const std::string type : {"accounts", "ACCOUNTS ", " ACCOUNTS", "ACCOUNT", "Orders", "", "ORDERS\n", "quote",
                                 "SHORT_LOCATE", "SHORT_LOCATE_UPDATES", "MESSAGE "}) {
    // The body carries a nested array and object, so the comparison shows that Unknown keeps the
    // whole parsed body and not a trimmed copy.
    const WsMessage message = decode(type, R"({"keep":[1,{"as":"sent"}]})");
    EXPECT_EQ(message, WsMessage(message::Unknown{type, json::parse(R"({"keep":[1,{"as":"sent"}]})")})) << type;
  }
}

// A body that does not read in full loses the whole message, and keeps its body as sent.
TEST(ParseWsMessage, UnreadableBodiesBecomeUnknown) {
  // Each row breaks one rule: a body of the wrong JSON kind, a missing id, or a field of the wrong
  // kind such as a string boolean or a string quantity. Other rows use a non-integer or
  // out-of-range integer such as 1.5, 1e2, 9223372036854775808 or a too-large precision, or an
  // array form with too many or too few elements. One row has a non-string value in
  // additionalFields.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ACCOUNTS", "null"},
      {"ACCOUNTS", "[]"},
      {"ACCOUNTS", R"([null,[],1])"},
      {"ACCOUNTS", R"({"availableAccounts":null})"},
      {"ACCOUNTS", R"({"availableAccounts":{}})"},
      {"ACCOUNTS", R"({"availableAccounts":[{"id":1},{"accountCode":"no id"}]})"},
      {"ACCOUNTS", R"({"currentAccount":{"id":1,"paperMoney":"yes"}})"},
      {"ACCOUNTS", R"({"currentAccount":{"id":1,"tradeAssetTypes":["STOCK",1]}})"},
      {"ACCOUNTS", R"({"currentAccount":["A1","C1",true,"CASH",[],"USD","extra"]})"},
      {"ACCOUNTS", R"({"currentAccount":[]})"},
      {"ACCOUNT_METRICS", "{}"},
      {"ACCOUNT_METRICS", R"({"allMetrics":null})"},
      {"ACCOUNT_METRICS", "[]"},
      {"ACCOUNT_METRICS", "null"},
      {"ACCOUNT_METRICS", R"({"allMetrics":{"equity":"5"}})"},
      {"ORDERS", "{}"},
      {"ORDERS", "null"},
      {"ORDERS", R"([{"orderId":"1"},{"side":5}])"},
      {"ORDERS", R"([{"createdTime":1.5}])"},
      {"ORDERS", R"([{"version":1e2}])"},
      {"POSITIONS", R"([{"uid":"p1","quantity":5},{"uid":"p2","quantity":"100"}])"},
      {"POSITIONS", R"([{"time":1.5}])"},
      {"POSITIONS", R"([{"modifiedTime":9223372036854775808}])"},
      {"POSITIONS", R"({"uid":"p1"})"},
      {"INSTRUMENTS", R"([{"symbol":"A","precision":2.0}])"},
      {"INSTRUMENTS", R"([{"precision":3000000000}])"},
      {"INSTRUMENTS", R"([{"additionalFields":{"borrow":1}}])"},
  };
  // An envelope account is passed on every row, yet the expected Unknown holds only the type and
  // the body exactly as json::parse reads it.
  for (const auto& [type, body] : cases) {
    EXPECT_EQ(decode(type, body, "12345"), WsMessage(message::Unknown{type, json::parse(body)})) << type << " " << body;
  }
}

TEST(ParseWsMessage, Accounts) {
  // An empty object, an array holding one null, and explicit nulls with an empty list all give the
  // default Accounts, with no current account and no available ones.
  EXPECT_EQ(decode("ACCOUNTS", "{}"), WsMessage(message::Accounts{}));
  EXPECT_EQ(decode("ACCOUNTS", "[null]"), WsMessage(message::Accounts{}));
  EXPECT_EQ(decode("ACCOUNTS", R"({"currentAccount":null,"availableAccounts":[]})"), WsMessage(message::Accounts{}));

  // The envelope account "ignored" is passed to show that Accounts does not take it. The ids show
  // the conversion rules: the number 42 becomes "42" and a null id becomes "". An object id
  // becomes its compact JSON text with sorted keys, so {"b":1,"a":[1.5]} gives {"a":[1.5],"b":1}.
  // Unknown members are skipped. The array form reads by position: id, code, paper money, cash
  // type, asset types, currency.
  const auto events = event_lines(decode("ACCOUNTS", R"({
      "currentAccount": {"id": 42, "unknown": [1]},
      "availableAccounts": [
        {"id": "A2", "accountCode": "C2", "paperMoney": true, "cashType": "MARGIN",
         "tradeAssetTypes": ["STOCK", "OPTION"], "currency": "USD"},
        ["A3", "C3", false, null, null, "EUR"],
        {"id": null},
        {"id": {"b": 1, "a": [1.5]}}
      ]})", R"("ignored")"));
  // Lines are a debug print in fixed field order, where Some and None mark present and absent
  // optional fields.
  const std::vector<std::string> expected = {
      "Accounts { current_account: Some(Account { id: \"42\", account_code: None, paper_money: None, cash_type: None, "
      "trade_asset_types: None, currency: None }), available_accounts: ["
      "Account { id: \"A2\", account_code: Some(\"C2\"), paper_money: Some(true), cash_type: Some(\"MARGIN\"), "
      "trade_asset_types: Some([\"STOCK\", \"OPTION\"]), currency: Some(\"USD\") }, "
      "Account { id: \"A3\", account_code: Some(\"C3\"), paper_money: Some(false), cash_type: None, "
      "trade_asset_types: None, currency: Some(\"EUR\") }, "
      "Account { id: \"\", account_code: None, paper_money: None, cash_type: None, trade_asset_types: None, "
      "currency: None }, "
      "Account { id: \"{\\\"a\\\":[1.5],\\\"b\\\":1}\", account_code: None, paper_money: None, cash_type: None, "
      "trade_asset_types: None, currency: None }] }"};
  EXPECT_EQ(events, expected);
}

// Only a string accountId is taken. A number, a null, a missing member, or a body that is not an
// object all give AccountSwitched with an empty id, never Unknown. The envelope text is never used
// in its place.
TEST(ParseWsMessage, AccountSwitchedTakesOnlyAStringAccountId) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"accountId":"A1"})", "A1"}, {R"({"accountId":7})", ""}, {R"({"accountId":null})", ""},
      {"{}", ""},                      {"null", ""},                 {R"("A1")", ""},
      {R"(["A1"])", ""},
  };
  for (const auto& [body, id] : cases) {
    EXPECT_EQ(decode("ACCOUNT_SWITCHED", body, R"("ENVELOPE")"), WsMessage(message::AccountSwitched{id})) << body;
  }
}

// For metrics, orders and positions the account comes from the envelope and is turned to text. A
// JSON string loses its quotes and null becomes "". Numbers and arrays keep their compact JSON
// text, so [1,true] stays "[1,true]".
TEST(ParseWsMessage, EnvelopeAccountTextGoesToMetricsOrdersAndPositions) {
  // An empty allMetrics with no envelope account gives an empty id and leaves every figure unset.
  model::AccountMetrics no_figures;
  EXPECT_EQ(decode("ACCOUNT_METRICS", R"({"allMetrics":{}})"), WsMessage(message::AccountMetrics{"", no_figures}));

  model::AccountMetrics figures;
  figures.equity = 10.0;
  figures.day_net_pl = -1.5;
  const std::vector<std::pair<std::string, std::string>> accounts = {
      {"12345", "12345"}, {R"("A-1")", "A-1"}, {"null", ""}, {"1.5", "1.5"}, {"[1,true]", "[1,true]"}};
  for (const auto& [account_json, text] : accounts) {
    EXPECT_EQ(decode("ACCOUNT_METRICS", R"({"allMetrics":{"equity":10,"dayNetPl":-1.5}})", account_json),
              WsMessage(message::AccountMetrics{text, figures}))
        << account_json;
    EXPECT_EQ(decode("ORDERS", "[]", account_json), WsMessage(message::Orders{text, {}})) << account_json;
    EXPECT_EQ(decode("POSITIONS", "[]", account_json), WsMessage(message::Positions{text, {}})) << account_json;
  }
  // Metrics also read from an array whose first element holds the figures, and give the same
  // values as the object form.
  EXPECT_EQ(decode("ACCOUNT_METRICS", R"([{"equity":10,"dayNetPl":-1.5}])", "7"),
            WsMessage(message::AccountMetrics{"7", figures}));
}

TEST(ParseWsMessage, PositionsAndInstrumentsAsRead) {
  const auto positions = decode("POSITIONS", R"([
      {"uid":"p1","accountId":"A1","positionKey":{"instrumentId":"7","positionCode":"PC"},"quantity":-5,
       "cost":10.5,"time":1700000000000,"takeProfit":{"price":1},"symbol":null},
      ["p2"]])", "12345");
  // ASSERT stops the test here, so std::get below never meets the wrong alternative.
  ASSERT_TRUE(std::holds_alternative<message::Positions>(positions));
  const auto& read = std::get<message::Positions>(positions);
  EXPECT_EQ(read.account_id, "12345");
  ASSERT_EQ(read.positions.size(), 2u);
  EXPECT_EQ(read.positions[0].account_id, "A1");  // nothing filled in or replaced
  EXPECT_EQ(read.positions[0].quantity, -5.0);
  EXPECT_EQ(read.positions[0].time, 1700000000000);
  // takeProfit is kept as a raw JSON value, and a null symbol reads as nullopt rather than
  // failing.
  EXPECT_EQ(read.positions[0].take_profit, json::parse(R"({"price":1})"));
  EXPECT_EQ(read.positions[0].symbol, std::nullopt);
  // The array form ["p2"] fills only uid, by position.
  EXPECT_EQ(read.positions[1].uid, "p2");

  const auto instruments = decode("INSTRUMENTS", R"([
      {"id":1001,"symbol":"AAPL","precision":2,"lotSize":1,"additionalFields":{"borrowStatus":"ETB"}},
      {"id":"X","symbol":"B"}])", "99");
  ASSERT_TRUE(std::holds_alternative<message::Instruments>(instruments));
  const auto& list = std::get<message::Instruments>(instruments).instruments;
  ASSERT_EQ(list.size(), 2u);
  // A numeric id 1001 becomes the text "1001", as for accounts, while the string id "X" is kept as
  // is.
  EXPECT_EQ(list[0].id, "1001");
  EXPECT_EQ(list[0].precision, 2);
  EXPECT_EQ(list[0].lot_size, 1.0);
  // additionalFields reads as a text map. A non-string value in it makes the whole message
  // Unknown, as the unreadable-body test shows.
  EXPECT_EQ(list[0].additional_fields, (model::TextMap{{"borrowStatus", "ETB"}}));
  EXPECT_EQ(list[1].id, "X");
}

}  // namespace
}  // namespace kestrune::dxtrade::push
