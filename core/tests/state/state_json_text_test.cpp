// The exact JSON text of the account state: the page reads it on every broker event, so
// a faster writer must still write the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_state.h"
#include "state/app_state.h"
#include "text/json_writer.h"

namespace kestrune::state {
namespace {

// Renders the state with write_json into a fresh string, so each test compares the complete
// output.
std::string json_of(const AppState& state) {
  std::string out;
  text::JsonWriter writer(out);
  write_json(writer, state);
  return out;
}

// FNV-1a: a fingerprint of a text too long to pin in full.
std::uint64_t fingerprint(std::string_view text) {
  // This is 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the prime. The
  // cast to unsigned char stops bytes above 0x7f from sign-extending into the xor.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// NaN and the infinities have no JSON form, and the expected text shows each written as null.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Every kind of member: escapes and control characters, non-ASCII and invalid UTF-8,
// reals at the edges of their layouts, non-finite reals, extreme integers, empty lists
// and maps, absent values, and names that come from data.
AppState rich_state() {
  AppState s;
  // The current account also appears first in accounts, so the same object must serialize
  // identically in both places; absent optionals are written as null and an empty vector as [].
  s.current_account = model::Account{"A\"1\\", std::nullopt, false, "MARGIN", std::vector<std::string>{}, "EUR"};
  s.accounts = {*s.current_account,
                model::Account{"", "Zürich 😀", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                model::Account{"B", "\x01\x1f\b\t\n\f\r\x7f", true, "bad \xff\xc3(",
                               std::vector<std::string>{"STOCK", "\u2028"}, ""}};
  // The expected text shows -0.0 keeping its sign. 1e-5 prints as 0.00001 while its neighbour
  // 9.999999999999999e-6 stays in exponent form. 1e16 becomes 1e+16 while 9999999999999998.0 stays
  // positional, and the largest and smallest doubles use their shortest round-trip forms.
  s.metrics = model::AccountMetrics{nan,
                                    inf,
                                    -inf,
                                    -0.0,
                                    0.0,
                                    1e-5,
                                    9.999999999999999e-6,
                                    1e16,
                                    9999999999999998.0,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::denorm_min(),
                                    std::nullopt};

  model::Position p;
  p.uid = "p\"1";
  p.position_key = model::PositionKey{std::nullopt, "PC"};
  p.quantity = -1234567.125;
  // 0.1 + 0.2 is not 0.3 as a double, so the text must show 0.30000000000000004, the shortest form
  // that reads back the same.
  p.cost = 0.1 + 0.2;
  // 1e21 is written as 1e+21 and 2.5e-7 keeps its exponent, while 123456789012345.6 below stays
  // positional.
  p.cost_basis = 1e21;
  p.open_cost = 2.5e-7;
  p.margin_rate = 123456789012345.6;
  // Both int64 extremes must appear digit for digit, which a trip through double would lose.
  p.time = std::numeric_limits<std::int64_t>::min();
  p.modified_time = std::numeric_limits<std::int64_t>::max();
  // takeProfit is raw JSON whose keys come out sorted as a, f, n, u, z, and the largest uint64 is
  // written exactly.
  p.take_profit = nlohmann::json::parse(R"({"z":[],"a":{"q\"":"é"},"n":null,"u":18446744073709551615,"f":-0.5})");
  // A NaN held as JSON is written as null.
  p.stop_loss = nlohmann::json(nan);
  // A default Position writes every key as null, including positionKey as a whole.
  s.positions = {p, model::Position{}};

  model::Order o;
  o.account = "A\"1\\";
  o.order_id = "1";
  o.version = 0;
  o.leg_count = -1;
  o.final_status = true;
  o.legs = std::vector<model::OrderLeg>{};
  o.issue_time = "2025-03-05T14:03:07.123Z";
  // Whole reals keep .0 even at 1e15 and are written positionally, while -1e100 below becomes
  // -1e+100.
  o.quantity = 1e15;
  o.limit_price = 99.99;
  o.average_price = 1e-300;
  o.filled_quantity = -1e100;
  // The newline must be escaped as \n and the backslash doubled, while </script> is written as is,
  // with no slash escaping.
  o.reject_reason = "line\nbreak </script> \\u0000";
  o.time_in_force = "GTC";
  // The expected text for this order has no key for instruments, so this value must not appear in
  // the output.
  o.instruments = nlohmann::json::array({"never written"});
  o.created_time = 1;
  model::Order with_legs;
  // The empty leg writes every key as null, and the second leg's infinite price also becomes null.
  with_legs.legs =
      std::vector<model::OrderLeg>{model::OrderLeg{}, model::OrderLeg{"X", "CLOSING", inf, 0.5, 3.0, 1.0, 2.0, 10.125}};
  // The default Order differs from one holding an empty legs vector: its legs are written as null
  // rather than [].
  s.orders = {o, with_legs, model::Order{}};

  model::Instrument full;
  full.id = "7";
  full.symbol = "MSFT";
  full.description = "Microsoft \"Corp\"";
  full.instrument_type = "STOCK";
  full.subtype = "COMMON";
  full.currency = "USD";
  full.currency_precision = 2;
  full.precision = 4;
  full.pips_size = 0.0001;
  full.quantity_increment = 1.0;
  full.quantity_precision = 0;
  full.price_increment = 0.01;
  full.lot_size = 100.0;
  full.multiplier = 1.0;
  full.open = false;
  full.trading_hours = "09:30-16:00";
  // Keys come from data and are escaped like any string, so the tab becomes \t; they appear in the
  // listed order.
  full.additional_fields = model::TextMap{{"borrowStatus", "HTB"}, {"tab\tname", "v"}, {"ünï", "\"q\""}};
  model::Instrument bare;
  // An empty additional_fields is written as {}, while the default Instrument below writes null.
  bare.additional_fields = model::TextMap{};
  s.instruments = {full, bare, model::Instrument{}};

  // A NaN last price becomes null, while zero and negative integers are written as given.
  s.prices["MSFT"] = model::PriceQuote{"MSFT", 420.5, 420.75, nan, 0, -5};
  s.prices["Q\"\\"] = model::PriceQuote{"Q\"\\", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  s.connected = true;
  s.status = "Connected \u2014 live";
  // Statuses are written here in upper case, as QUOTED and FAILED, unlike the debug text's enum
  // names.
  s.short_locate_requests = {
      model::ShortLocateRequest{"L1", "XYZ", 100, "LOC", model::ShortLocateStatus::Quoted,
                                model::ShortLocateQuote{100, 0.0125, 1.25, "2025-03-05T14:03:07Z"},
                                "2025-03-05T14:00:00Z"},
      model::ShortLocateRequest{"L2", "", 0, "", model::ShortLocateStatus::Failed, std::nullopt, ""},
  };
  return s;
}

// One comparison covers the whole text, so any change in key order, spacing, escaping or number
// format fails this test.
TEST(StateJsonText, RichState) {
  EXPECT_EQ(
      json_of(rich_state()),
      R"({"current_account":{"id":"A\"1\\","accountCode":null,"paperMoney":false,"cashType":"MARGIN","tradeAssetTypes":[],"currency":"EUR"},)"
      R"("accounts":[{"id":"A\"1\\","accountCode":null,"paperMoney":false,"cashType":"MARGIN","tradeAssetTypes":[],"currency":"EUR"},)"
      R"({"id":"","accountCode":"Zürich 😀","paperMoney":null,"cashType":null,"tradeAssetTypes":null,"currency":null},)"
      R"({"id":"B","accountCode":"\u0001\u001f\b\t\n\f\r)"
      "\x7f"
      R"(","paperMoney":true,"cashType":"bad )"
      "\ufffd"
      "\ufffd"
      R"((","tradeAssetTypes":["STOCK",")"
      "\u2028"
      R"("],"currency":""}],)"
      R"("metrics":{"availableFunds":null,"openPl":null,"equity":null,"initialMargin":-0.0,"maintenanceMargin":0.0,"netLiquidation":0.00001,"cashWithoutLoan":9.999999999999999e-6,"stockBuyingPower":1e+16,"settledFunds":9999999999999998.0,"dayClosedPl":1.7976931348623157e+308,"dayNetPl":5e-324,"dayOpenPl":null},)"
      R"("positions":[{"uid":"p\"1","accountId":null,"positionKey":{"instrumentId":null,"positionCode":"PC"},"quantity":-1234567.125,"cost":0.30000000000000004,"costBasis":1e+21,"openCost":2.5e-7,"marginRate":123456789012345.6,"time":-9223372036854775808,"modifiedTime":9223372036854775807,"userLogin":null,"takeProfit":{"a":{"q\"":"é"},"f":-0.5,"n":null,"u":18446744073709551615,"z":[]},"stopLoss":null,"symbol":null},)"
      R"({"uid":null,"accountId":null,"positionKey":null,"quantity":null,"cost":null,"costBasis":null,"openCost":null,"marginRate":null,"time":null,"modifiedTime":null,"userLogin":null,"takeProfit":null,"stopLoss":null,"symbol":null}],)"
      R"("orders":[{"account":"A\"1\\","orderId":"1","orderCode":null,"version":0,"clientOrderId":null,"actionCode":null,"legCount":-1,"type":null,"instrument":null,"status":null,"finalStatus":true,"side":null,"tif":null,"legs":[],"issueTime":"2025-03-05T14:03:07.123Z","transactionTime":null,"orderChainId":null,"quantity":1000000000000000.0,"limitPrice":99.99,"averagePrice":1e-300,"filledQuantity":-1e+100,"remainingQuantity":null,"rejectReason":"line\nbreak </script> \\u0000","timeInForce":"GTC"},)"
      R"({"account":null,"orderId":null,"orderCode":null,"version":null,"clientOrderId":null,"actionCode":null,"legCount":null,"type":null,"instrument":null,"status":null,"finalStatus":null,"side":null,"tif":null,"legs":[{"instrument":null,"positionEffect":null,"price":null,"legRatio":null,"quantity":null,"filledQuantity":null,"remainingQuantity":null,"averagePrice":null},)"
      R"({"instrument":"X","positionEffect":"CLOSING","price":null,"legRatio":0.5,"quantity":3.0,"filledQuantity":1.0,"remainingQuantity":2.0,"averagePrice":10.125}],"issueTime":null,"transactionTime":null,"orderChainId":null,"quantity":null,"limitPrice":null,"averagePrice":null,"filledQuantity":null,"remainingQuantity":null,"rejectReason":null,"timeInForce":null},)"
      R"({"account":null,"orderId":null,"orderCode":null,"version":null,"clientOrderId":null,"actionCode":null,"legCount":null,"type":null,"instrument":null,"status":null,"finalStatus":null,"side":null,"tif":null,"legs":null,"issueTime":null,"transactionTime":null,"orderChainId":null,"quantity":null,"limitPrice":null,"averagePrice":null,"filledQuantity":null,"remainingQuantity":null,"rejectReason":null,"timeInForce":null}],)"
      R"("instruments":[{"id":"7","symbol":"MSFT","description":"Microsoft \"Corp\"","type":"STOCK","subtype":"COMMON","currency":"USD","currencyPrecision":2,"precision":4,"pipsSize":0.0001,"quantityIncrement":1.0,"quantityPrecision":0,"priceIncrement":0.01,"lotSize":100.0,"multiplier":1.0,"open":false,"tradingHours":"09:30-16:00","additionalFields":{"borrowStatus":"HTB","tab\tname":"v","ünï":"\"q\""}},)"
      R"({"id":null,"symbol":null,"description":null,"type":null,"subtype":null,"currency":null,"currencyPrecision":null,"precision":null,"pipsSize":null,"quantityIncrement":null,"quantityPrecision":null,"priceIncrement":null,"lotSize":null,"multiplier":null,"open":null,"tradingHours":null,"additionalFields":{}},)"
      R"({"id":null,"symbol":null,"description":null,"type":null,"subtype":null,"currency":null,"currencyPrecision":null,"precision":null,"pipsSize":null,"quantityIncrement":null,"quantityPrecision":null,"priceIncrement":null,"lotSize":null,"multiplier":null,"open":null,"tradingHours":null,"additionalFields":null}],)"
      R"("prices":{"MSFT":{"symbol":"MSFT","bid":420.5,"ask":420.75,"last":null,"timestamp":0,"volume":-5},"Q\"\\":{"symbol":"Q\"\\","bid":null,"ask":null,"last":null,"timestamp":null,"volume":null}},)"
      R"("connected":true,"status":"Connected )"
      "\u2014"
      R"( live",)"
      R"("short_locate_requests":[{"id":"L1","symbol":"XYZ","requestedQuantity":100,"destination":"LOC","status":"QUOTED","quote":{"availableQuantity":100,"ratePerShare":0.0125,"totalCost":1.25,"expiresAt":"2025-03-05T14:03:07Z"},"createdAt":"2025-03-05T14:00:00Z"},)"
      R"({"id":"L2","symbol":"","requestedQuantity":0,"destination":"","status":"FAILED","quote":null,"createdAt":""}]})");
}

// The benchmark's state, too long to pin in full: its size and fingerprint.
TEST(StateJsonText, LargeState) {
  const auto text = json_of(bench::large_state());
  // A change to any byte would almost surely alter the fingerprint, so these two values pin the
  // writer's output.
  EXPECT_EQ(text.size(), 451020u);
  EXPECT_EQ(fingerprint(text), 6689899290487855263u);
  // accept additionally checks that the text still parses as JSON.
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace kestrune::state
