/*
 * Checks how a MESSAGE envelope whose body is a list of trade-log entries decodes into order
 * rejection reasons, and which log lines the decoding writes through captured hooks. Entries are
 * built from one rejected template whose parameters each test overrides. They are decoded through
 * the TradeLog fixture and compared with the expected message and the captured lines. The tests
 * cover accepted entries, the escaping of control characters in written lines, and the bodies that
 * fall back to an Unknown message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using broker::event::OrderRejection;
using nlohmann::json;
using testing::CapturedHooks;
using Lines = std::vector<std::string>;

// A trade-log entry of a rejected order, with the given parameters added or replaced.
json rejected_entry(const json& parameters = json::object()) {
  // The defaults already form a valid rejection, so each test changes only the parameters it
  // probes.
  json entry = {{"messageCategory", "TRADE_LOG"},
                {"parametersTO",
                 {{"orderStatus", "REJECTED"}, {"rejectReason", "Insufficient buying power"}, {"symbol", "ABC"}}}};
  // update merges the keys: given ones replace the defaults and new ones are added.
  entry["parametersTO"].update(parameters);
  return entry;
}

struct TradeLog : ::testing::Test {
  CapturedHooks decoding;

  // The envelope's second field is null and its type is fixed, so only the body varies; the hooks
  // collect each written line in decoding.lines.
  WsMessage decode(const json& body) { return parse_ws_message(WsEnvelope{"MESSAGE", nullptr, body}, decoding.hooks); }
};

TEST_F(TradeLog, RejectionsWithAReasonAreKeptAndWritten) {
  const json body = json::array({
      rejected_entry({{"orderKey", "K1"}, {"orderCode", "ignored"}}),
      rejected_entry({{"orderCode", "C2"}, {"symbol", "XYZ"}, {"rejectReason", "Halted\tnow"}}),
      rejected_entry({{"orderKey", 5}, {"orderCode", 123}, {"symbol", 7}}),
      rejected_entry({{"rejectReason", ""}}),
  });
  // The key comes from orderKey when that is text, else from orderCode. A non-text key, code or
  // symbol becomes empty text. The entry with an empty reason is dropped, which leaves three
  // records.
  EXPECT_EQ(decode(body), WsMessage(message::OrderRejectReasons{{
                              {"K1", "ABC", "Insufficient buying power"},
                              {"C2", "XYZ", "Halted\tnow"},
                              {"", "", "Insufficient buying power"},
                          }}));
  // The record keeps the real tab while the log line shows it as \t. The third line has an empty
  // symbol because that symbol was a number.
  EXPECT_EQ(decoding.lines, (Lines{"[ws] ORDER REJECTED: symbol=ABC reason=Insufficient buying power",
                                   R"([ws] ORDER REJECTED: symbol=XYZ reason=Halted\tnow)",
                                   "[ws] ORDER REJECTED: symbol= reason=Insufficient buying power"}));
}

// The server's text cannot forge a further line or reach the terminal as a sequence.
TEST_F(TradeLog, ControlCharactersOfTheServerTextAreEscapedInTheLine) {
  const json body = json::array({rejected_entry(
      {{"symbol", "AB\x1b[2JC"}, {"rejectReason", "no\r\n[2026-01-01 00:00:00.000] [wire/ws-rx] opcode=Text"}})});
  // The decoded message is not checked here; only the written line matters.
  decode(body);
  EXPECT_EQ(
      decoding.lines,
      (Lines{
          R"([ws] ORDER REJECTED: symbol=AB\u{1b}[2JC reason=no\r\n[2026-01-01 00:00:00.000] [wire/ws-rx] opcode=Text)"}));
}

// Entries that are not rejections with a reason are skipped; with none left the message is
// Unknown, and nothing is written.
TEST_F(TradeLog, WithoutARejectionTheMessageIsUnknown) {
  json other_category = rejected_entry();
  // Category and status are compared case-sensitively, so the lowercase trade_log here and
  // rejected below are not accepted.
  other_category["messageCategory"] = "trade_log";
  json no_parameters = rejected_entry();
  no_parameters.erase("parametersTO");
  json parameters_not_object = rejected_entry();
  parameters_not_object["parametersTO"] = json::array({"REJECTED"});
  json reason_missing = rejected_entry();
  reason_missing["parametersTO"].erase("rejectReason");

  const std::vector<json> bodies = {
      json::object({{"messageCategory", "TRADE_LOG"}}),
      nullptr,
      json::array(),
      json::array({rejected_entry({{"rejectReason", ""}})}),
      json::array({reason_missing}),
      json::array({rejected_entry({{"rejectReason", 5}})}),
      json::array({rejected_entry({{"orderStatus", "FILLED"}})}),
      json::array({rejected_entry({{"orderStatus", "rejected"}})}),
      json::array({other_category, no_parameters, parameters_not_object, "TRADE_LOG", 1, nullptr}),
  };
  // Each body, whether an object, null, an empty array or a list of only unusable entries, comes
  // back as Unknown holding the MESSAGE type and that same body.
  for (const auto& body : bodies) {
    EXPECT_EQ(decode(body), WsMessage(message::Unknown{"MESSAGE", body})) << body;
  }
  EXPECT_EQ(decoding.lines, Lines{});
}

}  // namespace
}  // namespace kestrune::dxtrade::push
