// The wire codec without sockets: fields, frames, requests and replies at server versions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fake_tws/fake_replies.h"
#include "tws/fields.h"
#include "tws/frame.h"
#include "tws/replies.h"
#include "tws/requests.h"
#include "tws/unicode_escape.h"

namespace kestrune::tws {
namespace {

// encode_message prefixes a four-byte length; substr(4) drops it and leaves the payload that
// decode_reply and FrameBuffer::next deal in.
std::string payload_of(const std::vector<std::string>& fields) { return encode_message(fields).substr(4); }

// The result is an error for malformed bytes, and an empty optional for a message that the decoder
// skips, such as an unknown id.
std::expected<std::optional<Reply>, MalformedMessage> decode(int version, const std::vector<std::string>& fields) {
  return decode_reply(version, payload_of(fields));
}

// Returns the reply as T, or records a failure and returns a default T when decoding fails, the
// message is skipped, or another reply type comes back, so later checks compare against defaults
// instead of crashing.
template <class T>
T decoded(int version, const std::vector<std::string>& fields) {
  const auto reply = decode(version, fields);
  // fields.at(0) is the message id, named in the failure with the version.
  EXPECT_TRUE(reply.has_value() && reply->has_value()) << "message " << fields.at(0) << " at " << version;
  if (!reply || !*reply) return T{};
  EXPECT_TRUE(std::holds_alternative<T>(**reply));
  return std::holds_alternative<T>(**reply) ? std::get<T>(**reply) : T{};
}

// Writing gives the shortest text with no .0 on whole values; nullopt and infinity both give an
// empty field.
TEST(TwsFields, NumbersWriteShortestAndReadEveryDecimalForm) {
  EXPECT_EQ(FieldWriter().number(100.0).number(150.5).number(-0.25).number(std::nullopt).take(),
            (std::vector<std::string>{"100", "150.5", "-0.25", ""}));
  EXPECT_EQ(FieldWriter().number(std::numeric_limits<double>::infinity()).take(), std::vector<std::string>{""});

  // Reading accepts a leading +, exponents and an uppercase E; the comma case comes last so that
  // ok() can be checked as still true before it.
  const std::vector<std::string_view> fields{"100.0", "+1", "-12.5e3", "", "1.7976931348623157E308", "1,5"};
  FieldReader in(fields);
  EXPECT_EQ(in.number(), 100.0);
  EXPECT_EQ(in.number(), 1.0);
  EXPECT_EQ(in.number(), -12500.0);
  EXPECT_EQ(in.number(), std::nullopt) << "empty is unset";
  EXPECT_EQ(in.number(), std::nullopt) << "the largest double is TWS's unset";
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.number(), std::nullopt);
  // A failed read returns nullopt and sets the reader's failure, which ok() then reports.
  EXPECT_FALSE(in.ok()) << "a separator is not a number";
}

TEST(TwsFields, IntegersAndTheEndOfTheFields) {
  const std::vector<std::string_view> fields{"42", "", "1", "x"};
  FieldReader in(fields);
  EXPECT_EQ(in.integer(), 42);
  // integer_or_zero reads the empty field as 0; the later "x" fails integer(), which returns 0 and
  // clears ok().
  EXPECT_EQ(in.integer_or_zero(), 0);
  EXPECT_TRUE(in.boolean());
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.integer(), 0);
  EXPECT_FALSE(in.ok());
  // All four fields have been consumed, the failed one included.
  EXPECT_EQ(in.remaining(), 0u);

  const std::vector<std::string_view> short_fields{"1"};
  FieldReader past_end(short_fields);
  // Skipping past the end fails the reader even without a read.
  past_end.skip(2);
  EXPECT_FALSE(past_end.ok());
  // One above the int64 maximum is refused rather than wrapped, and a second sign is not a number.
  EXPECT_EQ(parse_integer("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_integer("+-1"), std::nullopt);
}

TEST(TwsFrames, OpeningAndMessageBytes) {
  // The opening is API and a NUL, then a big-endian four-byte length 9 and the version range text
  // v100..176, 17 bytes in all.
  EXPECT_EQ(client_opening(100, 176), std::string("API\0\0\0\0\x09v100..176", 17));
  // Each field ends in a NUL, and the length, 5, counts only the payload, not the four length
  // bytes.
  EXPECT_EQ(encode_message({"17", "1"}), std::string("\0\0\0\x05"
                                                     "17\0"
                                                     "1\0",
                                                     9));
  // Empty fields between NULs are kept, the final NUL adds no empty field, and a last field with
  // no NUL is still returned.
  EXPECT_EQ(split_fields(std::string("a\0\0b\0", 5)), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(split_fields(std::string("a\0tail", 6)), (std::vector<std::string_view>{"a", "tail"}));
}

// next() returns an expected of an optional: an error for a bad frame, nullopt while bytes are
// still missing, and a complete payload otherwise.
TEST(TwsFrames, FramesSplitAcrossReadsAndSeveralInOneRead) {
  const std::string bytes =
      encode_message({"9", "1", "100"}) + encode_message({"15", "1", "DU1,DU2"}) + encode_message({"62", "1"});
  FrameBuffer buffer;
  std::vector<std::string> frames;
  // One byte at a time: every frame boundary falls inside a read.
  for (const char byte : bytes) {
    buffer.append(std::string_view(&byte, 1));
    // Drains every frame this byte completes; the loop stops on an error or an incomplete frame.
    for (auto frame = buffer.next(); frame && *frame; frame = buffer.next()) frames.push_back(**frame);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{payload_of({"9", "1", "100"}), payload_of({"15", "1", "DU1,DU2"}),
                                              payload_of({"62", "1"})}));
  // After the last byte no part of a frame stays buffered.
  EXPECT_FALSE(buffer.has_partial());

  FrameBuffer together;
  together.append(bytes);
  int count = 0;
  while (together.next().value_or(std::nullopt)) ++count;
  EXPECT_EQ(count, 3);
}

// The length is big-endian: 01 00 00 00 is 16,777,216, the largest allowed, and 01 00 00 01 is one
// more.
TEST(TwsFrames, AFrameOverSixteenMebibytesIsRefused) {
  FrameBuffer at_limit;
  at_limit.append(std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(at_limit.next(), std::nullopt) << "exactly 16 MiB is allowed, and waits for its bytes";

  FrameBuffer over;
  over.append(std::string("\x01\x00\x00\x01", 4));
  const auto frame = over.next();
  ASSERT_FALSE(frame.has_value());
  // The error carries the declared size, here max_frame_size + 1.
  EXPECT_EQ(frame.error().size, max_frame_size + 1);
}

TEST(TwsUnicode, EscapesBecomeUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"caf\\u00e9", "café"}, {"\\u20ac 5", "€ 5"},   {"\\ud83d\\ude00", "😀"}, {"lone \\ud83d end", "lone \\ud83d end"},
      {"\\u12", "\\u12"},     {"\\uzzzz", "\\uzzzz"}, {"plain", "plain"},
  };
  for (const auto& [escaped, text] : cases) EXPECT_EQ(unescape_unicode(escaped), text) << escaped;
}

TEST(TwsRequests, PlaceOrderFieldsFollowTheServerVersion) {
  ContractSpec contract;
  contract.symbol = "AAPL";
  OrderSpec order{"SELL", 2.5, "MKT", std::nullopt, std::nullopt, "GTC", "DU1"};
  // The whole field count at each version, as the public protocol's gates add fields:
  // conditions and adjusted fields 102, model code 103, external operator 105, soft dollar
  // tier 106, cash quantity 111, MiFID II 138 and 139, auto price for hedge 141, then from
  // 145 the OMS container in place of the message version, and one field each at 148, 151,
  // 158, 160, 162, 166 and 169.
  const std::vector<std::pair<int, std::size_t>> counts{
      {100, 90},  {101, 90},  {102, 98},  {103, 99},  {104, 99},  {105, 100}, {106, 102}, {110, 102}, {111, 103},
      {130, 103}, {137, 103}, {138, 105}, {139, 107}, {140, 107}, {141, 108}, {144, 108}, {145, 108}, {148, 109},
      {151, 110}, {158, 111}, {160, 112}, {162, 113}, {166, 114}, {169, 115}, {176, 115}};
  // Pairs between the gates, such as 101, 104, 110 and 130, check that no field is added before
  // its version, and 176 that none is added after 169.
  for (const auto& [version, count] : counts) {
    const auto fields = place_order_request(version, 7, contract, order);
    EXPECT_EQ(fields.size(), count) << "version " << version;
    // From 145 the order id follows the message id directly; below it the message version sits at
    // index 1 and moves every field along by one.
    const std::size_t id_at = version < 145 ? 2 : 1;
    EXPECT_EQ(fields[id_at], "7");
    // Offsets from the order id: 3 is the security type, STK by default, 15 to 18 action,
    // quantity, order type and limit price, 20 time in force and 22 account.
    EXPECT_EQ(fields[id_at + 3], "STK");
    EXPECT_EQ(fields[id_at + 15], "SELL");
    EXPECT_EQ(fields[id_at + 16], "2.5");
    EXPECT_EQ(fields[id_at + 17], "MKT");
    EXPECT_EQ(fields[id_at + 18], "") << "a market order has no limit price";
    EXPECT_EQ(fields[id_at + 20], "GTC");
    EXPECT_EQ(fields[id_at + 22], "DU1");
  }
  // Below 145, field 1 carries the message version 45.
  EXPECT_EQ(place_order_request(144, 7, contract, order)[1], "45") << "the message version below 145";
}

TEST(TwsRequests, VersionDependentRequests) {
  // From 169 a cancel has a fourth field, empty in this call.
  EXPECT_EQ(cancel_order_request(168, 5, ""), (Fields{"4", "1", "5"}));
  EXPECT_EQ(cancel_order_request(169, 5, ""), (Fields{"4", "1", "5", ""}));
  ContractSpec contract;
  contract.symbol = "MSFT";
  // An unset ContractSpec still yields every field, with STK, SMART and USD filled in; 176 adds
  // one field to the 18.
  EXPECT_EQ(contract_details_request(175, 9001, contract),
            (Fields{"9", "8", "9001", "0", "MSFT", "STK", "", "0", "", "", "SMART", "", "USD", "", "", "0", "", ""}));
  EXPECT_EQ(contract_details_request(176, 9001, contract).size(), 19u);
  EXPECT_EQ(start_api_request(176, 2001), (Fields{"71", "2", "2001", ""}));
  // The tag list goes out as a single comma-separated field.
  EXPECT_EQ(account_summary_request(9000, "All", "NetLiquidation,BuyingPower"),
            (Fields{"62", "1", "9000", "All", "NetLiquidation,BuyingPower"}));
  EXPECT_EQ(pnl_request(9002, "DU1", ""), (Fields{"92", "9002", "DU1", ""}));
  EXPECT_EQ(matching_symbols_request(9003, "AA"), (Fields{"81", "9003", "AA"}));
}

// aux_price is the largest double, which the wire uses for unset, so decoders must give nullopt
// for it.
fake_tws::FakeOrder sample_order() {
  fake_tws::FakeOrder order;
  order.order_id = 12;
  order.con_id = 265598;
  order.symbol = "AAPL";
  order.action = "BUY";
  order.quantity = "10";
  order.order_type = "LMT";
  order.limit_price = "150.5";
  order.aux_price = "1.7976931348623157E308";
  order.tif = "GTC";
  order.account = "DU1";
  order.status = "PreSubmitted";
  order.remaining = "10";
  order.perm_id = 77;
  return order;
}

TEST(TwsReplies, OrdersAtEachServerVersion) {
  auto order = sample_order();
  order.sec_type = "OPT";
  order.local_symbol = "AAPL  240119C00150000";
  // Adjacent versions such as 102 and 103, 130 and 131, or 144 and 145 run both sides of a
  // boundary.
  for (const int version : {100, 102, 103, 130, 131, 142, 144, 145, 150, 163, 170, 176}) {
    const auto open = decoded<OpenOrder>(version, fake_tws::open_order(version, order));
    EXPECT_EQ(open.order_id, 12) << version;
    EXPECT_EQ(open.con_id, 265598) << version;
    EXPECT_EQ(open.symbol, "AAPL") << version;
    EXPECT_EQ(open.sec_type, "OPT") << version;
    EXPECT_EQ(open.local_symbol, "AAPL  240119C00150000") << version;
    EXPECT_EQ(open.action, "BUY") << version;
    // Quantities travel as text and are parsed to doubles, so "10" becomes 10.0.
    EXPECT_EQ(open.total_quantity, 10.0) << version;
    EXPECT_EQ(open.order_type, "LMT") << version;
    EXPECT_EQ(open.limit_price, 150.5) << version;
    EXPECT_EQ(open.aux_price, std::nullopt) << version;
    EXPECT_EQ(open.tif, "GTC") << version;
    EXPECT_EQ(open.account, "DU1") << version;
    EXPECT_EQ(open.perm_id, 77) << version;
    EXPECT_EQ(open.status, "PreSubmitted") << version;

    const auto status = decoded<OrderStatus>(version, fake_tws::order_status(version, order));
    EXPECT_EQ(status.order_id, 12) << version;
    EXPECT_EQ(status.status, "PreSubmitted") << version;
    EXPECT_EQ(status.remaining, 10.0) << version;
    // The fake commission report with id e1 must decode, at each version, to a value equal to a
    // default CommissionReport.
    EXPECT_EQ(decoded<CommissionReport>(version, fake_tws::commission_report("e1")), CommissionReport{}) << version;
  }
}

TEST(TwsReplies, ExecutionsFieldForFieldAtEachServerVersion) {
  fake_tws::FakeOrder order = sample_order();
  order.action = "SELL";
  order.sec_type = "OPT";
  order.local_symbol = "AAPL  240119C00150000";
  order.con_id = 700001;
  order.exchange = "CBOE";
  const fake_tws::FakeExecution execution{.execution_id = "0000e1a7.6577a1b2.01.01",
                                          .side = "SLD",
                                          .shares = "30",
                                          .cumulative_quantity = "70",
                                          .price = "150.25",
                                          .time = "20240102 10:00:01 US/Eastern"};
  // request_id -1 passes through as sent, and cumulative_quantity is the message's 70, not the 30
  // shares of this fill.
  const ExecutionData want{.request_id = -1,
                           .order_id = 12,
                           .con_id = 700001,
                           .symbol = "AAPL",
                           .sec_type = "OPT",
                           .exchange = "CBOE",
                           .currency = "USD",
                           .local_symbol = "AAPL  240119C00150000",
                           .execution_id = "0000e1a7.6577a1b2.01.01",
                           .time = "20240102 10:00:01 US/Eastern",
                           .account = "DU1",
                           .side = "SLD",
                           .shares = 30.0,
                           .perm_id = 77,
                           .cumulative_quantity = 70.0};
  // Below 136 the message's own version (10) decides the fields; from 136 the server's.
  for (const int version : {100, 102, 103, 135, 136, 150, 163, 176}) {
    const auto fields = fake_tws::execution_data(version, -1, order, execution);
    EXPECT_EQ(decoded<ExecutionData>(version, fields), want) << version;
    // Dropping the last field must fail the decode, which shows that the decoder reads up to the
    // very end.
    const std::vector<std::string> cut_short(fields.begin(), fields.end() - 1);
    EXPECT_FALSE(decode(version, cut_short).has_value()) << "every field is read, the last too, at " << version;
  }

  // Older message versions leave out the request id, the contract id, the multiplier and
  // trading class, the perm id, and the cumulative quantity, each from where it came.
  const std::vector<std::string> contract{"RY", "STK", "", "0", "", "TSE", "CAD", "RY"};
  // Builds an execution message: id 11, the head (message version then ids), eight contract
  // fields, seven execution fields, then the version's tail.
  const auto frame = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    std::vector<std::string> fields{"11"};
    fields.insert(fields.end(), head.begin(), head.end());
    fields.insert(fields.end(), contract.begin(), contract.end());
    fields.insert(fields.end(), {"e9", "20240102 10:00:01", "DU1", "SMART", "BOT", "30", "150.25"});
    fields.insert(fields.end(), tail.begin(), tail.end());
    return fields;
  };
  ExecutionData version_6{.request_id = -1,
                          .order_id = 12,
                          .con_id = 4458964,
                          .symbol = "RY",
                          .sec_type = "STK",
                          .exchange = "TSE",
                          .currency = "CAD",
                          .local_symbol = "RY",
                          .execution_id = "e9",
                          .time = "20240102 10:00:01",
                          .account = "DU1",
                          .side = "BOT",
                          .shares = 30.0,
                          .perm_id = 77,
                          .cumulative_quantity = 30.0};
  // At message version 6 the head carries the contract id, and the tail's 77 and 30 become perm_id
  // and cumulative_quantity.
  EXPECT_EQ(decoded<ExecutionData>(100, frame({"6", "12", "4458964"}, {"77", "0", "0", "30", "150.25"})), version_6);
  ExecutionData version_1 = version_6;
  version_1.con_id = 0;
  version_1.perm_id = 0;
  version_1.cumulative_quantity = std::nullopt;
  // Version 1 has only the order id and no tail, so con_id and perm_id read as 0 and
  // cumulative_quantity stays unset.
  EXPECT_EQ(decoded<ExecutionData>(100, frame({"1", "12"}, {})), version_1);
}

TEST(TwsReplies, OpenOrderWithOptionalGroupsReadsTheStatus) {
  // Delta-neutral extras, combo legs, smart routing parameters, scale extras, a hedge and
  // algo parameters each shift the status; the decoder must follow every one.
  Fields fields = fake_tws::open_order(176, sample_order());
  // Sets the field at index, inserts extra right after it, and returns the index just past the
  // insertion, where the next group's lookup starts.
  const auto set_and_insert = [&](std::size_t index, const std::string& value, std::vector<std::string> extra) {
    fields[index] = value;
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(index) + 1, extra.begin(), extra.end());
    return index + 1 + extra.size();
  };
  // Field indexes of the layout at 176 (no version field), moved along by each insertion.
  ASSERT_EQ(fields[62], "") << "delta-neutral order type";
  std::size_t next = set_and_insert(62, "LMT", {});
  // The group's eight extra fields go in after its aux price; skipping them and seven more fields
  // lands on the combo legs count, as the assertion checks.
  fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(next) + 1, 8, "x");  // after its aux price
  next += 1 + 8 + 7;                                                              // to the combo legs count
  ASSERT_EQ(fields[next], "0");
  // One combo leg: count 1 and its eight fields.
  next = set_and_insert(next, "1", std::vector<std::string>(8, "1"));
  // One order-level combo leg price.
  next = set_and_insert(next, "1", {"1.5"});
  // Two smart-routing parameters as tag and value pairs.
  next = set_and_insert(next, "2", {"tag", "value", "tag2", "value2"});
  next = set_and_insert(next + 2, "0.5", std::vector<std::string>(7, "1"));  // scale price increment
  next = set_and_insert(next, "DELTA", {"param"});                           // hedge type
  next = set_and_insert(next + 4, "1", {"1", "2.5", "3.5"});                 // delta-neutral contract
  next = set_and_insert(next, "Vwap", {"1", "maxPctVol", "0.1"});            // algo
  // The status sits two fields past the algo group; a decoder that ignored any count would read a
  // different field here.
  ASSERT_EQ(fields[next + 2], "PreSubmitted");
  EXPECT_EQ(decoded<OpenOrder>(176, fields).status, "PreSubmitted");

  fields[79] = "100000";  // a count larger than the fields left is malformed, not a huge skip
  const auto malformed = decode(176, fields);
  ASSERT_FALSE(malformed.has_value());
  // The error still names message id 5 and the order id 12 as request_id, so the failure can be
  // tied to its order.
  EXPECT_EQ(malformed.error().message_id, 5);
  EXPECT_EQ(malformed.error().request_id, 12);
}

TEST(TwsReplies, PnlFieldsByServerVersion) {
  const fake_tws::FakePnl values{"12.5", "-3", "1.7976931348623157E308"};
  // At 128 only the first value is read, at 134 the second as well, and from 135 the third is read
  // too.
  EXPECT_EQ(decoded<Pnl>(128, fake_tws::pnl(128, 9000, values)), (Pnl{9000, 12.5, std::nullopt, std::nullopt}));
  EXPECT_EQ(decoded<Pnl>(134, fake_tws::pnl(134, 9000, values)), (Pnl{9000, 12.5, -3.0, std::nullopt}));
  EXPECT_EQ(decoded<Pnl>(135, fake_tws::pnl(135, 9000, values)), (Pnl{9000, 12.5, -3.0, std::nullopt}))
      << "the largest double is absent";
}

TEST(TwsReplies, SymbolSamplesAndContractDetailsByServerVersion) {
  const std::vector<fake_tws::FakeSymbolSample> samples{
      {265598, "AAPL", "STK", "NASDAQ", "USD", {"OPT", "WAR"}, "APPLE INC", ""},
      {8, "AAPB", "STK", "", "USD", {}, "", ""}};
  for (const int version : {175, 176}) {
    const auto reply = decoded<SymbolSamples>(version, fake_tws::symbol_samples(version, 9001, samples));
    ASSERT_EQ(reply.samples.size(), 2u);
    EXPECT_EQ(reply.samples[0].derivative_sec_types, (std::vector<std::string>{"OPT", "WAR"}));
    // The description is read only from 176; below, it stays empty.
    EXPECT_EQ(reply.samples[0].description, version >= 176 ? "APPLE INC" : "");
    EXPECT_EQ(reply.samples[1].symbol, "AAPB");
  }
  Fields lying = fake_tws::symbol_samples(176, 9001, samples);
  // A sample count far beyond the fields left fails the decode, and the error still carries
  // request id 9001.
  lying[2] = "1000000";
  EXPECT_EQ(decode(176, lying).error().request_id, 9001);

  fake_tws::FakeContract contract;
  contract.con_id = 265598;
  contract.symbol = "AAPL";
  contract.min_tick = "0.01";
  contract.multiplier = "100";
  contract.long_name = "CAF\\u00c9 INC";
  contract.trading_hours = "A;B";
  for (const int version : {100, 109, 110, 152, 153, 163, 164, 176}) {
    const auto details = decoded<ContractDetails>(version, fake_tws::contract_data(version, 9004, contract));
    EXPECT_EQ(details.request_id, 9004) << version;
    EXPECT_EQ(details.con_id, 265598) << version;
    EXPECT_EQ(details.min_tick, 0.01) << version;
    EXPECT_EQ(details.multiplier, "100") << version;
    EXPECT_EQ(details.long_name, version >= 153 ? "CAFÉ INC" : "CAF\\u00c9 INC") << version;
    EXPECT_EQ(details.trading_hours, "A;B") << version;
  }
}

TEST(TwsReplies, SimpleReplies) {
  EXPECT_EQ(decoded<ManagedAccounts>(176, fake_tws::managed_accounts({"DU1", "", "DU2", ""})).accounts,
            (std::vector<std::string>{"DU1", "DU2"}))
      << "empty pieces and a trailing comma are no accounts";
  EXPECT_EQ(decoded<ErrorNotice>(166, fake_tws::error_message(166, 5, 202, "Order Canceled")),
            (ErrorNotice{5, 202, "Order Canceled"}));
  EXPECT_EQ(decoded<ErrorNotice>(150, fake_tws::error_message(150, -1, 2104, "OK")), (ErrorNotice{-1, 2104, "OK"}));
  // A quantity of -0 keeps its sign bit, and the largest double as the average cost reads as
  // unset.
  fake_tws::FakePosition row{
      "DU1", 265598, "AAPL", "OPT", "NASDAQ", "USD", "-0", "1.7976931348623157E308", "AAPL  240119C00150000"};
  const auto position = decoded<Position>(176, fake_tws::position(row));
  EXPECT_EQ(position.sec_type, "OPT");
  EXPECT_EQ(position.local_symbol, "AAPL  240119C00150000");
  EXPECT_EQ(position.quantity, 0.0);
  EXPECT_TRUE(std::signbit(*position.quantity));
  EXPECT_EQ(position.average_cost, std::nullopt);
  EXPECT_EQ(
      decoded<AccountSummaryRow>(176, fake_tws::account_summary(9000, {"DU1", "NetLiquidation", "1,234.50", "USD"})),
      (AccountSummaryRow{9000, "DU1", "NetLiquidation", "1,234.50", "USD"}))
      << "summary values stay text for the adapter's grammar";
  // An unknown id decodes to an empty optional, not an error; a non-numeric id, an empty payload
  // or a P&L cut short is an error.
  EXPECT_EQ(decode(176, {"999", "1"}).value(), std::nullopt) << "unknown ids are skipped";
  EXPECT_FALSE(decode(176, {"x"}).has_value());
  EXPECT_FALSE(decode_reply(176, "").has_value());
  EXPECT_FALSE(decode(176, {"94", "9000"}).has_value()) << "a P&L without its daily value is malformed";
}

}  // namespace
}  // namespace kestrune::tws
