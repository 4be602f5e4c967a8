/*
 * Pins the two text forms of each model record: the JSON written by write_json through a
 * JsonWriter, and the debug text from text::debug_text. Records are checked both empty and filled,
 * and the filled values cover edge cases: escaped characters, non-ASCII text, NaN and infinities,
 * negative zero, very large and very small reals, empty strings and empty containers. The JSON
 * form uses wire key names, turns non-finite reals into null and leaves some members out. The
 * debug form uses member names, wraps optionals in Some or None, and shows members the JSON omits.
 * One test also reads an order from JSON and writes it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "model/account.h"
#include "model/instrument.h"
#include "model/order.h"
#include "model/position.h"
#include "model/price_quote.h"
#include "model/short_locate.h"
#include "text/debug_text.h"
#include "text/json_writer.h"

namespace kestrune::model {
namespace {

// Renders a record into a fresh string; the record's type picks which write_json overload runs.
template <class Record>
std::string json_of(const Record& record) {
  std::string out;
  text::JsonWriter writer(out);
  write_json(writer, record);
  return out;
}

// Every field is set, most to a value that exercises one formatting rule, so two comparisons cover
// them all.
Order full_order() {
  Order order;
  order.account = "ACC-1";
  order.order_id = "12345";
  // The quote and backslash must come out escaped in both forms.
  order.order_code = "OC\"1\\";
  order.version = 3;
  order.client_order_id = "cl/1";
  order.action_code = "NEW";
  order.leg_count = 2;
  order.order_type = "LIMIT";
  order.instrument = "AAPL";
  order.status = "WORKING";
  order.final_status = false;
  order.side = "BUY";
  order.tif = "DAY";
  // One full leg and one default leg, so the list shows a filled entry and an all-null one. The
  // values go in the order instrument, position effect, price, leg ratio, quantity, filled,
  // remaining, average price.
  order.legs = std::vector<OrderLeg>{{"AAPL", "OPENING", 150.25, 1.0, 100.0, 40.0, 60.0, 150.0}, OrderLeg{}};
  order.issue_time = "2024-01-02T03:04:05Z";
  order.transaction_time = "é\n";
  order.order_chain_id = "CH9";
  order.quantity = 100.0;
  order.limit_price = 0.00001;
  // NaN is written as null in JSON but shown as NaN in the debug text.
  order.average_price = std::nan("");
  // 1e16 is written as 1e+16 in JSON and as 1e16 in the debug text, while the -0.0 below keeps its
  // sign in both forms.
  order.filled_quantity = 1e16;
  order.remaining_quantity = -0.0;
  // An empty reject reason stays "" and does not become null.
  order.reject_reason = "";
  order.time_in_force = "GTC";
  // nlohmann objects keep their keys sorted, so the debug text shows a before b whatever order the
  // text gave.
  order.instruments = nlohmann::json::parse(R"({"b":1,"a":[1.5,2]})");
  order.created_time = 1700000000000;
  order.modified_time = -1;
  order.last_fill_time = 0;
  return order;
}

TEST(RecordForms, Order) {
  // An empty order writes every key as null, and order_type goes out under the key "type".
  EXPECT_EQ(json_of(Order{}),
            R"({"account":null,"orderId":null,"orderCode":null,"version":null,"clientOrderId":null,)"
            R"("actionCode":null,"legCount":null,"type":null,"instrument":null,"status":null,)"
            R"("finalStatus":null,"side":null,"tif":null,"legs":null,"issueTime":null,"transactionTime":null,)"
            R"("orderChainId":null,"quantity":null,"limitPrice":null,"averagePrice":null,"filledQuantity":null,)"
            R"("remainingQuantity":null,"rejectReason":null,"timeInForce":null})");
  EXPECT_EQ(text::debug_text(Order{}),
            "Order { account: None, order_id: None, order_code: None, version: None, client_order_id: None, "
            "action_code: None, leg_count: None, order_type: None, instrument: None, status: None, "
            "final_status: None, side: None, tif: None, legs: None, issue_time: None, transaction_time: None, "
            "order_chain_id: None, quantity: None, limit_price: None, average_price: None, "
            "filled_quantity: None, remaining_quantity: None, reject_reason: None, time_in_force: None, "
            "instruments: None, created_time: None, modified_time: None, last_fill_time: None }");

  // The raw instruments value and the three times are never written.
  EXPECT_EQ(json_of(full_order()),
            R"({"account":"ACC-1","orderId":"12345","orderCode":"OC\"1\\","version":3,"clientOrderId":"cl/1",)"
            R"("actionCode":"NEW","legCount":2,"type":"LIMIT","instrument":"AAPL","status":"WORKING",)"
            R"("finalStatus":false,"side":"BUY","tif":"DAY","legs":[{"instrument":"AAPL",)"
            R"("positionEffect":"OPENING","price":150.25,"legRatio":1.0,"quantity":100.0,"filledQuantity":40.0,)"
            R"("remainingQuantity":60.0,"averagePrice":150.0},{"instrument":null,"positionEffect":null,)"
            R"("price":null,"legRatio":null,"quantity":null,"filledQuantity":null,"remainingQuantity":null,)"
            R"("averagePrice":null}],"issueTime":"2024-01-02T03:04:05Z","transactionTime":"é\n",)"
            R"("orderChainId":"CH9","quantity":100.0,"limitPrice":0.00001,"averagePrice":null,)"
            R"("filledQuantity":1e+16,"remainingQuantity":-0.0,"rejectReason":"","timeInForce":"GTC"})");
  EXPECT_EQ(text::debug_text(full_order()),
            R"(Order { account: Some("ACC-1"), order_id: Some("12345"), order_code: Some("OC\"1\\"), )"
            R"(version: Some(3), client_order_id: Some("cl/1"), action_code: Some("NEW"), leg_count: Some(2), )"
            R"(order_type: Some("LIMIT"), instrument: Some("AAPL"), status: Some("WORKING"), )"
            R"(final_status: Some(false), side: Some("BUY"), tif: Some("DAY"), legs: Some([OrderLeg { )"
            R"(instrument: Some("AAPL"), position_effect: Some("OPENING"), price: Some(150.25), )"
            R"(leg_ratio: Some(1.0), quantity: Some(100.0), filled_quantity: Some(40.0), )"
            R"(remaining_quantity: Some(60.0), average_price: Some(150.0) }, OrderLeg { instrument: None, )"
            R"(position_effect: None, price: None, leg_ratio: None, quantity: None, filled_quantity: None, )"
            R"(remaining_quantity: None, average_price: None }]), issue_time: Some("2024-01-02T03:04:05Z"), )"
            R"(transaction_time: Some("é\n"), order_chain_id: Some("CH9"), quantity: Some(100.0), )"
            R"(limit_price: Some(1e-5), average_price: Some(NaN), filled_quantity: Some(1e16), )"
            R"(remaining_quantity: Some(-0.0), reject_reason: Some(""), time_in_force: Some("GTC"), )"
            R"(instruments: Some({"a":[1.5,2],"b":1}), created_time: Some(1700000000000), )"
            R"(modified_time: Some(-1), last_fill_time: Some(0) })");

  Order no_legs;
  no_legs.legs = std::vector<OrderLeg>{};
  // An empty leg list is written as [] and not null, so it stays distinct from a missing list.
  EXPECT_NE(json_of(no_legs).find(R"("legs":[],)"), std::string::npos);
}

TEST(RecordForms, ReadOrderWritesBackItsTexts) {
  // orderId arrives as a number and quantity as a string.
  const auto order = Order::deserialize(nlohmann::json::parse(
      R"({"orderId":12345,"quantity":"100","instruments":[1],"createdTime":5,"lastFillTime":6})"));
  ASSERT_TRUE(order);
  const std::string written = json_of(*order);
  // The numeric id is written back as text, while the quoted quantity ends up written as null.
  EXPECT_NE(written.find(R"("orderId":"12345")"), std::string::npos);
  EXPECT_NE(written.find(R"("quantity":null)"), std::string::npos);
  EXPECT_EQ(written.find("instruments"), std::string::npos);
  // No written key ending in Time carries the value 5.
  EXPECT_EQ(written.find("Time\":5"), std::string::npos);
}

// Every field gets a fixed value; only additional_fields varies between calls.
Instrument apple(std::optional<TextMap> additional_fields) {
  return {"1234", "AAPL", "Apple Inc.", "STOCK", "COMMON", "USD", 2, 4, 0.01, 1.0, 0, 0.01, 100.0, 1.0, true,
          "09:30-16:00", std::move(additional_fields)};
}

TEST(RecordForms, Instrument) {
  const std::string head =
      R"({"id":"1234","symbol":"AAPL","description":"Apple Inc.","type":"STOCK","subtype":"COMMON",)"
      R"("currency":"USD","currencyPrecision":2,"precision":4,"pipsSize":0.01,"quantityIncrement":1.0,)"
      R"("quantityPrecision":0,"priceIncrement":0.01,"lotSize":100.0,"multiplier":1.0,"open":true,)"
      R"("tradingHours":"09:30-16:00","additionalFields":)";
  // A missing map writes null and an empty one {}. Keys are written sorted, so borrowStatus comes
  // before locate even though it was given second.
  EXPECT_EQ(json_of(apple(std::nullopt)), head + "null}");
  EXPECT_EQ(json_of(apple(TextMap{})), head + "{}}");
  EXPECT_EQ(json_of(apple(TextMap{{"locate", "REQUIRED"}, {"borrowStatus", "HTB"}})),
            head + R"({"borrowStatus":"HTB","locate":"REQUIRED"}})");

  const std::string debug_head =
      R"(Instrument { id: Some("1234"), symbol: Some("AAPL"), description: Some("Apple Inc."), )"
      R"(instrument_type: Some("STOCK"), subtype: Some("COMMON"), currency: Some("USD"), )"
      R"(currency_precision: Some(2), precision: Some(4), pips_size: Some(0.01), )"
      R"(quantity_increment: Some(1.0), quantity_precision: Some(0), price_increment: Some(0.01), )"
      R"(lot_size: Some(100.0), multiplier: Some(1.0), open: Some(true), trading_hours: Some("09:30-16:00"), )";
  // The debug form of the map puts ": " between each key and value.
  EXPECT_EQ(text::debug_text(apple(std::nullopt)), debug_head + "additional_fields: None }");
  EXPECT_EQ(text::debug_text(apple(TextMap{{"locate", "REQUIRED"}, {"borrowStatus", "HTB"}})),
            debug_head + R"(additional_fields: Some({"borrowStatus": "HTB", "locate": "REQUIRED"}) })");
}

TEST(RecordForms, ShortLocateRequest) {
  // Members that are not optional, such as id and requested_quantity, print bare in the debug text
  // without Some.
  ShortLocateRequest request{"L1", "GME", 100, "LOCATE_A", ShortLocateStatus::Pending, std::nullopt,
                             "2024-05-01T12:00:00Z"};
  EXPECT_EQ(json_of(request),
            R"({"id":"L1","symbol":"GME","requestedQuantity":100,"destination":"LOCATE_A","status":"PENDING",)"
            R"("quote":null,"createdAt":"2024-05-01T12:00:00Z"})");
  EXPECT_EQ(text::debug_text(request),
            R"(ShortLocateRequest { id: "L1", symbol: "GME", requested_quantity: 100, destination: "LOCATE_A", )"
            R"(status: Pending, quote: None, created_at: "2024-05-01T12:00:00Z" })");

  // Once quoted, the nested quote is written as a full object in JSON and wrapped in Some in the
  // debug text.
  request.status = ShortLocateStatus::Quoted;
  request.quote = ShortLocateQuote{500, 0.05, 5.0, "2024-05-01T12:05:00Z"};
  EXPECT_EQ(json_of(request),
            R"({"id":"L1","symbol":"GME","requestedQuantity":100,"destination":"LOCATE_A","status":"QUOTED",)"
            R"("quote":{"availableQuantity":500,"ratePerShare":0.05,"totalCost":5.0,)"
            R"("expiresAt":"2024-05-01T12:05:00Z"},"createdAt":"2024-05-01T12:00:00Z"})");
  EXPECT_EQ(text::debug_text(request),
            R"(ShortLocateRequest { id: "L1", symbol: "GME", requested_quantity: 100, destination: "LOCATE_A", )"
            R"(status: Quoted, quote: Some(ShortLocateQuote { available_quantity: 500, rate_per_share: 0.05, )"
            R"(total_cost: 5.0, expires_at: "2024-05-01T12:05:00Z" }), created_at: "2024-05-01T12:00:00Z" })");

  // Non-finite reals are null even where the value is not optional.
  request.quote = ShortLocateQuote{0, std::numeric_limits<double>::infinity(), std::nan(""), ""};
  EXPECT_NE(json_of(request).find(R"("ratePerShare":null,"totalCost":null)"), std::string::npos);

  // Each listed status with its JSON name in upper case and its debug name spelled as the
  // enumerator.
  const struct {
    ShortLocateStatus status;
    const char* json;
    const char* debug;
  } statuses[] = {
      {ShortLocateStatus::Pending, "PENDING", "Pending"},   {ShortLocateStatus::Quoted, "QUOTED", "Quoted"},
      {ShortLocateStatus::Accepted, "ACCEPTED", "Accepted"}, {ShortLocateStatus::Declined, "DECLINED", "Declined"},
      {ShortLocateStatus::Expired, "EXPIRED", "Expired"},   {ShortLocateStatus::Failed, "FAILED", "Failed"},
  };
  // Both names are checked for each status; the debug name goes through the same debug_text used
  // for whole records.
  for (const auto& s : statuses) {
    EXPECT_EQ(json_name(s.status), s.json);
    EXPECT_EQ(text::debug_text(s.status), s.debug);
  }
}

TEST(RecordForms, PositionAccountMetricsQuote) {
  // An empty position writes all fourteen keys as null, positionKey included.
  EXPECT_EQ(json_of(Position{}),
            R"({"uid":null,"accountId":null,"positionKey":null,"quantity":null,"cost":null,"costBasis":null,)"
            R"("openCost":null,"marginRate":null,"time":null,"modifiedTime":null,"userLogin":null,)"
            R"("takeProfit":null,"stopLoss":null,"symbol":null})");
  // 0.1 + 0.2 keeps its full shortest round-trip digits, 2.5e-7 stays in exponent form, and 1e15
  // is written out in full with .0.
  const Position position{"U1",  "A1",   PositionKey{"42", std::nullopt}, -100.0, 1234567.0, 2.5e-7, 0.1 + 0.2, 1e15,
                          17,    -17,    "trader",  nlohmann::json::parse(R"({"b":1,"a":[1.5,2]})"),
                          nlohmann::json("x"), "AAPL", std::nullopt};
  // take_profit and stop_loss hold raw JSON, written as an object with sorted keys and as a plain
  // string.
  EXPECT_EQ(json_of(position),
            R"({"uid":"U1","accountId":"A1","positionKey":{"instrumentId":"42","positionCode":null},)"
            R"("quantity":-100.0,"cost":1234567.0,"costBasis":2.5e-7,"openCost":0.30000000000000004,)"
            R"("marginRate":1000000000000000.0,"time":17,"modifiedTime":-17,"userLogin":"trader",)"
            R"("takeProfit":{"a":[1.5,2],"b":1},"stopLoss":"x","symbol":"AAPL"})");
  // In the debug text the raw JSON values appear compact inside Some.
  EXPECT_EQ(text::debug_text(position),
            R"(Position { uid: Some("U1"), account_id: Some("A1"), position_key: Some(PositionKey { )"
            R"(instrument_id: Some("42"), position_code: None }), quantity: Some(-100.0), cost: Some(1234567.0), )"
            R"(cost_basis: Some(2.5e-7), open_cost: Some(0.30000000000000004), margin_rate: Some(1000000000000000.0), )"
            R"(time: Some(17), modified_time: Some(-17), user_login: Some("trader"), )"
            R"(take_profit: Some({"a":[1.5,2],"b":1}), stop_loss: Some("x"), symbol: Some("AAPL") })");

  // An account id is plain text, not optional, so a default account writes "" for it instead of
  // null.
  EXPECT_EQ(json_of(Account{}),
            R"({"id":"","accountCode":null,"paperMoney":null,"cashType":null,"tradeAssetTypes":null,"currency":null})");
  // trade_asset_types is a list of texts, written as a JSON array and shown in brackets in the
  // debug text.
  const Account account{"DU123", "DU123", true, "MARGIN", std::vector<std::string>{"STOCK", "ETF"}, "USD"};
  EXPECT_EQ(json_of(account),
            R"({"id":"DU123","accountCode":"DU123","paperMoney":true,"cashType":"MARGIN",)"
            R"("tradeAssetTypes":["STOCK","ETF"],"currency":"USD"})");
  EXPECT_EQ(text::debug_text(account),
            R"(Account { id: "DU123", account_code: Some("DU123"), paper_money: Some(true), )"
            R"(cash_type: Some("MARGIN"), trade_asset_types: Some(["STOCK", "ETF"]), currency: Some("USD") })");

  AccountMetrics metrics;
  metrics.equity = 1234567.0;
  metrics.net_liquidation = 1.2345e20;
  metrics.day_open_pl = -std::numeric_limits<double>::infinity();
  // -inf in day_open_pl is written as null and 1.2345e20 as 1.2345e+20, while the debug text keeps
  // -inf and 1.2345e20.
  EXPECT_EQ(json_of(metrics),
            R"({"availableFunds":null,"openPl":null,"equity":1234567.0,"initialMargin":null,)"
            R"("maintenanceMargin":null,"netLiquidation":1.2345e+20,"cashWithoutLoan":null,)"
            R"("stockBuyingPower":null,"settledFunds":null,"dayClosedPl":null,"dayNetPl":null,"dayOpenPl":null})");
  EXPECT_EQ(text::debug_text(metrics),
            "AccountMetrics { available_funds: None, open_pl: None, equity: Some(1234567.0), initial_margin: None, "
            "maintenance_margin: None, net_liquidation: Some(1.2345e20), cash_without_loan: None, "
            "stock_buying_power: None, settled_funds: None, day_closed_pl: None, day_net_pl: None, "
            "day_open_pl: Some(-inf) }");

  // symbol is not optional, so it prints bare, while the optional prices, timestamp and volume use
  // Some or None.
  const PriceQuote quote{"AAPL", 189.5, std::nullopt, 190.0, 1700000000000, std::nullopt};
  EXPECT_EQ(json_of(quote),
            R"({"symbol":"AAPL","bid":189.5,"ask":null,"last":190.0,"timestamp":1700000000000,"volume":null})");
  EXPECT_EQ(text::debug_text(quote),
            R"(PriceQuote { symbol: "AAPL", bid: Some(189.5), ask: None, last: Some(190.0), )"
            R"(timestamp: Some(1700000000000), volume: None })");
}

}  // namespace
}  // namespace kestrune::model
