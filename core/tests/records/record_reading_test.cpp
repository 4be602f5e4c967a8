/*
 * Tests reading records from parsed JSON trees. Each entry in `readers` runs one deserializer and
 * turns its result into a string through `outcome`, so one case table can check either an exact
 * error message or a piece of the record's debug text. The cases cover lenient text and numbers,
 * strict 64-bit and 32-bit whole numbers, strict strings and booleans, and the keyed-object and
 * positional-array forms of a record. They also cover nested legs and keys, and lists where one
 * bad element fails the whole list. Later tests check default records from empty input, member
 * placement, the lenient helpers on their own, and a hand-built field table that enforces required
 * keys, array lengths and member defaults.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "model/account.h"
#include "model/instrument.h"
#include "model/lenient_value.h"
#include "model/order.h"
#include "model/position.h"
#include "model/record_reader.h"
#include "model/value_rules.h"
#include "read_outcome.h"
#include "text/debug_text.h"

namespace kestrune::model {
namespace {

using nlohmann::json;

// Keys are the `reader` names used in the cases below, looked up with `at()`, so a misspelled name
// throws instead of passing. The single-record readers call `deserialize` directly. The list
// readers build a fresh ReadContext inside the lambda on every call, because `list_of` takes one
// and `deserialize` does not.
const std::map<std::string, std::function<std::string(const json&)>> readers = {
    {"Order", [](const json& v) { return outcome(Order::deserialize(v)); }},
    {"legs", [](const json& v) { return outcome(read_order_legs(v)); }},
    {"orders",
     [](const json& v) {
       // A new context per call, so no context is shared between cases.
       ReadContext context;
       return outcome(list_of<read_as<Order>>(v, context));
     }},
    {"Position", [](const json& v) { return outcome(Position::deserialize(v)); }},
    {"positions",
     [](const json& v) {
       ReadContext context;
       return outcome(list_of<read_as<Position>>(v, context));
     }},
    {"PositionKey", [](const json& v) { return outcome(PositionKey::deserialize(v)); }},
    {"Instrument", [](const json& v) { return outcome(Instrument::deserialize(v)); }},
    {"AccountMetrics", [](const json& v) { return outcome(AccountMetrics::deserialize(v)); }},
    {"text map", [](const json& v) { return outcome(read_text_map(v)); }},
};

// Builds a JSON array of `count` nulls, for example "[null,null,null]" for 3; the first element
// gets no leading comma. Every element is null, so each field reads as absent and only the array
// length decides the outcome: Order accepts 28 elements and rejects 29.
std::string numbers_array(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? ",null" : "null");
  return out + "]";
}

// One row: `reader` picks the entry in `readers`, and `input` is JSON text that is parsed per
// case.
struct ReadCase {
  const char* reader;
  std::string input;
  // "error: <message>", or a piece of the debug text of what was read.
  std::string expected;
};

// Each case either fails with exactly the message given or reads a record whose debug
// text shows the field as given.
TEST(RecordReading, ValueRulesAndForms) {
  // Worked contrasts in the rows below: 18446744073709551615 is beyond i64, yet a lenient number
  // takes it as the double 1.8446744073709552e19. The whole-number field `version` rejects both
  // that value and 9223372036854775808, which is one past the i64 maximum. 1e300 in an integer
  // field is reported as a float written out in full with 300 zeros. In array form "[\"A\",5]"
  // puts 5 in the second position, order_id, which keeps it as the text "5".
  const ReadCase cases[] = {
      // Lenient text and numbers never fail.
      {"Order", R"({"orderId":12345})", R"(order_id: Some("12345"))"},
      {"Order", R"({"orderChainId":true})", R"(order_chain_id: Some("true"))"},
      {"Order", R"({"orderId":{"b":[1,2.5],"a":null}})", R"(order_id: Some("{\"a\":null,\"b\":[1,2.5]}"))"},
      {"Order", R"({"orderId":null})", "order_id: None"},
      {"Order", R"({"quantity":"100"})", "quantity: None"},
      {"Order", R"({"quantity":100})", "quantity: Some(100.0)"},
      {"Order", R"({"limitPrice":[1]})", "limit_price: None"},
      {"Order", R"({"averagePrice":18446744073709551615})", "average_price: Some(1.8446744073709552e19)"},
      // Whole numbers: the signed 64-bit range only, never a float.
      {"Order", R"({"version":9223372036854775807})", "version: Some(9223372036854775807)"},
      {"Order", R"({"version":-9223372036854775808})", "version: Some(-9223372036854775808)"},
      {"Order", R"({"version":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {"Order", R"({"version":18446744073709551615})",
       "error: invalid value: integer `18446744073709551615`, expected i64"},
      {"Order", R"({"version":3.0})", "error: invalid type: floating point `3.0`, expected i64"},
      {"Order", R"({"legCount":1e300})",
       "error: invalid type: floating point `1" + std::string(300, '0') + ".0`, expected i64"},
      {"Order", R"({"version":"3"})", R"(error: invalid type: string "3", expected i64)"},
      {"Order", R"({"createdTime":-0.5})", "error: invalid type: floating point `-0.5`, expected i64"},
      // Strict text and flags.
      {"Order", R"({"finalStatus":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
      {"Order", R"({"status":["A"]})", "error: invalid type: sequence, expected a string"},
      {"Order", R"({"side":{}})", "error: invalid type: map, expected a string"},
      {"Order", R"({"side":false})", "error: invalid type: boolean `false`, expected a string"},
      {"Order", R"({"account":"a\"b\n"})", R"(account: Some("a\"b\n"))"},
      // Unknown keys are skipped whatever they hold; keys match case-sensitively.
      {"Order", R"({"Account":"x","zzz":{"deep":[1,{}]},"account":"y"})", R"(account: Some("y"))"},
      // Raw values are kept as received.
      {"Order", R"({"instruments":[{"b":1,"a":2}],"createdTime":5})",
       R"(instruments: Some([{"a":2,"b":1}]), created_time: Some(5))"},
      // Legs: a list of records.
      {"Order", R"({"legs":[]})", "legs: Some([])"},
      {"Order", R"({"legs":null})", "legs: None"},
      {"Order", R"({"legs":{}})", "error: invalid type: map, expected a sequence"},
      {"Order", R"({"legs":[null]})", "error: invalid type: null, expected struct OrderLeg"},
      {"Order", R"({"legs":[{},{"instrument":5}]})", "error: invalid type: integer `5`, expected a string"},
      {"Order", R"({"legs":[["X","OPENING","1.5",2]]})",
       R"(legs: Some([OrderLeg { instrument: Some("X"), position_effect: Some("OPENING"), price: None, )"
       R"(leg_ratio: Some(2.0), quantity: None)"},
      {"legs", R"([{},{},{},{},{},{},{},{},{}])", "Some([OrderLeg {"},
      {"legs", R"([[1,2,3,4,5,6,7,8,9]])", "error: invalid type: integer `1`, expected a string"},
      {"legs", R"([[null,null,null,null,null,null,null,null,null]])",
       "error: invalid length 9, expected fewer elements in array"},
      {"legs", R"("x")", R"(error: invalid type: string "x", expected a sequence)"},
      // The array form: by position, shorter leaves the rest absent, longer fails.
      {"Order", R"(["A",1,"C"])",
       R"(Order { account: Some("A"), order_id: Some("1"), order_code: Some("C"), version: None)"},
      {"Order", "[]", "Order { account: None"},
      {"Order", numbers_array(28), "last_fill_time: None }"},
      {"Order", numbers_array(29), "error: invalid length 29, expected fewer elements in array"},
      {"Order", R"(["A",5])", "order_id: Some(\"5\")"},
      {"Order", R"([null,null,null,1.5])", "error: invalid type: floating point `1.5`, expected i64"},
      // Anything else is the wrong kind of record.
      {"Order", "null", "error: invalid type: null, expected struct Order"},
      {"Order", "5", "error: invalid type: integer `5`, expected struct Order"},
      {"Order", "-5", "error: invalid type: integer `-5`, expected struct Order"},
      {"Order", "0.25", "error: invalid type: floating point `0.25`, expected struct Order"},
      {"Order", "true", "error: invalid type: boolean `true`, expected struct Order"},
      {"Order", R"("a\"é\u001b")", R"(error: invalid type: string "a\"é\u{1b}", expected struct Order)"},
      // One bad element fails the whole list.
      {"orders", R"([{"orderId":"1"},5])", "error: invalid type: integer `5`, expected struct Order"},
      {"orders", R"([{},{"version":1.0}])", "error: invalid type: floating point `1.0`, expected i64"},
      {"orders", R"([{},["A"]])", "[Order {"},
      {"orders", "{}", "error: invalid type: map, expected a sequence"},

      // Positions read their numbers strictly.
      {"Position", R"({"quantity":"100"})", R"(error: invalid type: string "100", expected f64)"},
      {"Position", R"({"quantity":-100})", "quantity: Some(-100.0)"},
      {"Position", R"({"cost":true})", "error: invalid type: boolean `true`, expected f64"},
      {"Position", R"({"time":1.0})", "error: invalid type: floating point `1.0`, expected i64"},
      {"Position", R"({"positionKey":null})", "position_key: None"},
      {"Position", R"({"positionKey":{"instrumentId":42}})",
       R"(position_key: Some(PositionKey { instrument_id: Some("42"), position_code: None }))"},
      {"Position", R"({"positionKey":["7","P1"]})",
       R"(position_key: Some(PositionKey { instrument_id: Some("7"), position_code: Some("P1") }))"},
      {"Position", R"({"positionKey":"P1"})", R"(error: invalid type: string "P1", expected struct PositionKey)"},
      {"Position", R"({"positionKey":{"positionCode":1}})", "error: invalid type: integer `1`, expected a string"},
      {"Position", R"({"takeProfit":{"b":1,"a":[1.5,2]},"stopLoss":null})",
       R"(take_profit: Some({"a":[1.5,2],"b":1}), stop_loss: None)"},
      {"Position", R"({"stopLoss":"x"})", R"(stop_loss: Some("x"))"},
      {"Position", R"(["U","A"])",
       R"(Position { uid: Some("U"), account_id: Some("A"), position_key: None, quantity: None)"},
      {"Position", numbers_array(14), "symbol: None }"},
      {"Position", numbers_array(15), "error: invalid length 15, expected fewer elements in array"},
      {"Position", "null", "error: invalid type: null, expected struct Position"},
      {"positions", R"([{},{"positionKey":{"instrumentId":1,"positionCode":[]}}])",
       "error: invalid type: sequence, expected a string"},
      {"positions", R"([{},null])", "error: invalid type: null, expected struct Position"},

      // Position keys: null is absent, a record otherwise.
      {"PositionKey", "null", "None"},
      {"PositionKey", "[]", "Some(PositionKey { instrument_id: None, position_code: None })"},
      {"PositionKey", R"({"instrumentId":1.5,"positionCode":"C"})",
       R"(Some(PositionKey { instrument_id: Some("1.5"), position_code: Some("C") }))"},
      {"PositionKey", "[1,null,null]", "error: invalid length 3, expected fewer elements in array"},
      {"PositionKey", "false", "error: invalid type: boolean `false`, expected struct PositionKey"},

      // Instruments: 32-bit whole numbers and a map of texts.
      {"Instrument", R"({"precision":2147483647,"currencyPrecision":-2147483648})",
       "currency_precision: Some(-2147483648), precision: Some(2147483647)"},
      {"Instrument", R"({"precision":2.0})", "error: invalid type: floating point `2.0`, expected i32"},
      {"Instrument", R"({"precision":3000000000})", "error: invalid value: integer `3000000000`, expected i32"},
      {"Instrument", R"({"quantityPrecision":-2147483649})",
       "error: invalid value: integer `-2147483649`, expected i32"},
      {"Instrument", R"({"precision":"2"})", R"(error: invalid type: string "2", expected i32)"},
      {"Instrument", R"({"id":1234})", R"(Instrument { id: Some("1234"))"},
      {"Instrument", R"({"id":1e16})", R"(Instrument { id: Some("1e+16"))"},
      {"Instrument", R"({"id":null})", "Instrument { id: None"},
      {"Instrument", R"({"open":1})", "error: invalid type: integer `1`, expected a boolean"},
      {"Instrument", R"({"lotSize":100})", "lot_size: Some(100.0)"},
      {"Instrument", R"({"additionalFields":{}})", "additional_fields: Some({}) }"},
      {"Instrument", R"({"additionalFields":null})", "additional_fields: None }"},
      {"Instrument", R"({"additionalFields":{"b":"2","a":"1"}})", R"(additional_fields: Some({"a": "1", "b": "2"}))"},
      {"Instrument", R"({"additionalFields":{"a":"1","n":1}})", "error: invalid type: integer `1`, expected a string"},
      {"Instrument", R"({"additionalFields":["a"]})", "error: invalid type: sequence, expected a map"},
      {"Instrument", numbers_array(17), "additional_fields: None }"},
      {"Instrument", numbers_array(18), "error: invalid length 18, expected fewer elements in array"},
      {"Instrument", R"("AAPL")", R"(error: invalid type: string "AAPL", expected struct Instrument)"},

      // Metrics: null is absent; numbers strictly.
      {"AccountMetrics", "null", "None"},
      {"AccountMetrics", R"({"equity":5})", "equity: Some(5.0)"},
      {"AccountMetrics", R"({"equity":"5"})", R"(error: invalid type: string "5", expected f64)"},
      {"AccountMetrics", "[1,2.5]",
       "Some(AccountMetrics { available_funds: Some(1.0), open_pl: Some(2.5), equity: None"},
      {"AccountMetrics", numbers_array(12), "day_open_pl: None })"},
      {"AccountMetrics", numbers_array(13), "error: invalid length 13, expected fewer elements in array"},
      {"AccountMetrics", "7", "error: invalid type: integer `7`, expected struct AccountMetrics"},

      // The text map on its own.
      {"text map", "null", "None"},
      {"text map", R"({"a":"1"})", R"(Some({"a": "1"}))"},
      {"text map", R"({"a":null})", "error: invalid type: null, expected a string"},
      {"text map", R"("a")", R"(error: invalid type: string "a", expected a map)"},
  };
  // SCOPED_TRACE tags each failure with its reader and input. `json::parse` throws on bad text, so
  // every input in the table must be well-formed JSON.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reader) + " " + c.input);
    const std::string got = readers.at(c.reader)(json::parse(c.input));
    // The "error: " prefix chooses the check. Errors must match exactly. Successes only need to
    // contain the expected piece, so a row can name just the field it tests.
    if (c.expected.starts_with("error: ")) {
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << got;
    }
  }
}

// An empty object and an empty array both give a record with every member at its default. For
// AccountMetrics, `value()` unwraps the read result into an optional that is present, because only
// a JSON null reads as absent.
TEST(RecordReading, EmptyFormsGiveAllFieldsAbsent) {
  EXPECT_EQ(Order::deserialize(json::object()), Order{});
  EXPECT_EQ(Order::deserialize(json::array()), Order{});
  EXPECT_EQ(Position::deserialize(json::object()), Position{});
  EXPECT_EQ(Instrument::deserialize(json::object()), Instrument{});
  EXPECT_EQ(AccountMetrics::deserialize(json::object()).value(), std::optional<AccountMetrics>(AccountMetrics{}));
}

// Every Order key is given once in object form, then Position and Instrument are given in full
// positional form, and each result is compared whole against an aggregate-initialized record.
TEST(RecordReading, FieldsLandInTheirMembers) {
  const auto order = Order::deserialize(json::parse(R"({
      "account":"A","orderId":"1","orderCode":"C","version":2,"clientOrderId":"K","actionCode":"NEW",
      "legCount":1,"type":"LIMIT","instrument":"AAPL","status":"WORKING","finalStatus":false,"side":"BUY",
      "tif":"DAY","legs":[{"instrument":"AAPL","positionEffect":"OPENING","price":1,"legRatio":2,
      "quantity":3,"filledQuantity":4,"remainingQuantity":5,"averagePrice":6}],"issueTime":"I",
      "transactionTime":"T","orderChainId":"CH","quantity":10,"limitPrice":11,"averagePrice":12,
      "filledQuantity":13,"remainingQuantity":14,"rejectReason":"R","timeInForce":"GTC",
      "instruments":[1],"createdTime":15,"modifiedTime":16,"lastFillTime":17})"));
  ASSERT_TRUE(order);
  // The aggregate initializer follows member declaration order. It has 29 values against the 28
  // keyed fields, and no input key sets the last one, so it stays std::nullopt.
  Order expected{"A",
                 "1",
                 "C",
                 2,
                 "K",
                 "NEW",
                 1,
                 "LIMIT",
                 "AAPL",
                 "WORKING",
                 false,
                 "BUY",
                 "DAY",
                 std::vector<OrderLeg>{{"AAPL", "OPENING", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0}},
                 "I",
                 "T",
                 "CH",
                 10.0,
                 11.0,
                 12.0,
                 13.0,
                 14.0,
                 "R",
                 "GTC",
                 json::array({1}),
                 15,
                 16,
                 17,
                 std::nullopt};
  EXPECT_EQ(*order, expected);

  // The nested ["I","P"] is read through PositionKey's own array form. {"p":1} and [2] are kept as
  // raw JSON values, and the 15th expected value is again a member no position fills.
  const auto position = Position::deserialize(json::parse(R"(["U","A",["I","P"],1,2,3,4,5,6,7,"L",{"p":1},[2],"S"])"));
  ASSERT_TRUE(position);
  Position expected_position{
      "U", "A", PositionKey{"I", "P"}, 1.0, 2.0, 3.0, 4.0, 5.0, 6, 7, "L", json{{"p", 1}}, json::array({2}), "S", std::nullopt};
  EXPECT_EQ(*position, expected_position);

  // The leading 7 becomes the text "7" because `id` is lenient text, while 2, 4 and the 0 are
  // strict 32-bit whole numbers.
  const auto instrument = Instrument::deserialize(
      json::parse(R"([7,"S","D","STOCK","COMMON","USD",2,4,0.01,1,0,0.01,100,1,true,"H",{"k":"v"}])"));
  ASSERT_TRUE(instrument);
  Instrument expected_instrument{"7",   "S", "D",  "STOCK", "COMMON",           "USD", 2, 4, 0.01, 1.0, 0, 0.01,
                                 100.0, 1.0, true, "H",     TextMap{{"k", "v"}}};
  EXPECT_EQ(*instrument, expected_instrument);
}

// Runs three helpers on the same value. `lenient_text` gives text for any non-null value: strings
// unquoted, everything else serialized with keys sorted. `lenient_number` gives a number only for
// JSON numbers. `json_value_text` matches the lenient text but gives "" for null. Worked examples:
// 1e16 is parsed as a double and printed back as "1e+16", while 18446744073709551615 keeps its
// exact digits as text and only becomes 1.8446744073709552e19 as a number.
TEST(LenientValues, TextAndNumber) {
  const struct {
    const char* input;
    std::optional<std::string> text;
    std::optional<double> number;
  } cases[] = {
      {"null", std::nullopt, std::nullopt},
      {R"("x \"y\"")", "x \"y\"", std::nullopt},
      {R"("100")", "100", std::nullopt},
      {"12345", "12345", 12345.0},
      {"-5", "-5", -5.0},
      {"18446744073709551615", "18446744073709551615", 18446744073709551615.0},
      {"1.5", "1.5", 1.5},
      {"100.0", "100.0", 100.0},
      {"1e16", "1e+16", 1e16},
      {"0.00001", "0.00001", 0.00001},
      {"2.5e-7", "2.5e-7", 2.5e-7},
      {"true", "true", std::nullopt},
      {"false", "false", std::nullopt},
      {"[]", "[]", std::nullopt},
      {R"({"b":[1,2.5,"é"],"a":{}})", R"({"a":{},"b":[1,2.5,"é"]})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const json value = json::parse(c.input);
    EXPECT_EQ(lenient_text(value), c.text);
    EXPECT_EQ(lenient_number(value), c.number);
    EXPECT_EQ(json_value_text(value), c.text.value_or(""));
  }
}

// The table reader as the push channel's wire records use it: required keys and positions,
// and members that keep their initial value when absent.
struct Print {
  std::int64_t time = 0;
  std::optional<std::string> exchange;
  double price = 0.0;
  double size = 0.0;
  std::optional<std::string> sale_type;
  // Keeps -1 when the "sequence" key is missing. An explicit null fails, because `read_i64` is not
  // wrapped in `optional_of`.
  std::int64_t sequence = -1;
};
// Entry order is also array position: time 0, exchangeCode 1, price 2, size 3, type 4, sequence 5.
// An array form is rejected above six elements. It is also rejected when it stops before a
// Required position, and the reported length is the index of the first such missing position. So
// [] reports 0 (time), [1] reports 2 (price, since position 1 is optional), and [1,null,2] reports
// 3 (size).
constexpr Field<Print> print_fields[] = {
    field<&Print::time, read_i64>("time", Need::Required),
    field<&Print::exchange, optional_of<read_text>>("exchangeCode"),
    field<&Print::price, read_f64>("price", Need::Required),
    field<&Print::size, read_f64>("size", Need::Required),
    field<&Print::sale_type, optional_of<read_text>>("type"),
    field<&Print::sequence, read_i64>("sequence"),
};
// "Print" is the name that appears in messages such as "expected struct Print with 6 elements".
constexpr RecordTable<Print> print_table{"Print", print_fields};

struct Book {
  std::optional<Print> first;
  std::vector<Print> prints;
};
// `Need::InArray` makes `first` required only in the array form: "{}" reads, "[null]" reads, but
// "[]" fails with length 0. `prints` may be left out in either form, but an explicit null fails
// because `list_of` is not optional.
constexpr Field<Book> book_fields[] = {
    field<&Book::first, optional_of<record_rule<print_table>>>("first", Need::InArray),
    field<&Book::prints, list_of<record_rule<print_table>>>("prints"),
};
constexpr RecordTable<Book> book_table{"Book", book_fields};

// Reads `input` against the table given as a template reference and reduces the result to "ok" or
// "error: " plus the message, so cases compare plain strings.
template <const auto& Table>
std::string read_with(const char* input) {
  ReadContext context;
  auto result = read_record(json::parse(input), context, Table);
  if (!result) return "error: " + result.error().message;
  return "ok";
}

TEST(RecordReading, RequiredKeysPositionsAndDefaults) {
  const struct {
    const char* input;
    const char* expected;
  } print_cases[] = {
      {R"({"time":1,"price":2,"size":3})", "ok"},
      {"{}", "error: missing field `time`"},
      {R"({"time":1,"price":2})", "error: missing field `size`"},
      {R"({"time":1,"price":2,"size":3,"sequence":null})", "error: invalid type: null, expected i64"},
      {R"({"time":null,"price":2,"size":3})", "error: invalid type: null, expected i64"},
      {"[1,null,2,3]", "ok"},
      {"[]", "error: invalid length 0, expected struct Print with 6 elements"},
      {"[1]", "error: invalid length 2, expected struct Print with 6 elements"},
      {"[1,null,2]", "error: invalid length 3, expected struct Print with 6 elements"},
      {"[1,null,2,3,null,4,5]", "error: invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : print_cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_with<print_table>(c.input), c.expected);
  }

  // An object that names only the required keys leaves the other members at their initial values:
  // sequence stays -1 and exchange stays empty.
  ReadContext context;
  const auto print = read_record(json::parse(R"({"time":5,"price":1.5,"size":2})"), context, print_table);
  ASSERT_TRUE(print);
  EXPECT_EQ(print->sequence, -1);
  EXPECT_FALSE(print->exchange);

  // A bad nested Print inside `prints` surfaces with Print's own length message unchanged, and the
  // whole Book fails.
  const struct {
    const char* input;
    const char* expected;
  } book_cases[] = {
      {"{}", "ok"},
      {R"({"first":null,"prints":[]})", "ok"},
      {"[null]", "ok"},
      {"[]", "error: invalid length 0, expected struct Book with 2 elements"},
      {R"({"prints":[[1,null,2,3],[1]]})", "error: invalid length 2, expected struct Print with 6 elements"},
      {R"({"prints":null})", "error: invalid type: null, expected a sequence"},
  };
  for (const auto& c : book_cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_with<book_table>(c.input), c.expected);
  }
}

}  // namespace
}  // namespace kestrune::model
