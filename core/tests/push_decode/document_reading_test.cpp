// Push messages read straight from the text: the common pieces are read without a tree and
// give what the tree gives; every other piece is left to the tree, so the frame's result
// stays what it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dxtrade/push/document_message.h"
#include "dxtrade/push/ws_envelope.h"
#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using testing::CapturedHooks;
using testing::nested_arrays;

// Gives the result the tree path would give for one piece: read_ws_envelope parses it and
// parse_ws_message decodes it with the given hooks. A piece that is no envelope yields nullopt.
std::optional<WsMessage> through_tree(const std::string& piece, const DecodeHooks& hooks) {
  auto envelope = read_ws_envelope(piece);
  if (!envelope) return std::nullopt;
  return parse_ws_message(std::move(*envelope), hooks);
}

TEST(DocumentMessage, ReadsTheCommonPiecesAsTheTreeDoes) {
  // The pieces cover each message kind with awkward input: repeated members where the last one
  // wins, numbers in several spellings, and unusual member order. They also include surrogate-pair
  // escapes, extra unknown members, and the three-element array form with surrounding spaces.
  const std::vector<std::string> pieces = {
      R"({"type":"ACCOUNTS","accountId":null,"body":{"currentAccount":{"id":7,"accountCode":"A7","paperMoney":true},)"
      R"("availableAccounts":[{"id":"A7"},["A8","C8",false]]}})",
      R"({"type":"ACCOUNT_SWITCHED","accountId":null,"body":{"accountId":"A8","accountId":"A9"}})",
      R"({"type":"ACCOUNT_METRICS","accountId":"A7","body":{"allMetrics":{"equity":10,"openPl":-1.5}}})",
      R"({"type":"ORDERS","accountId":"A7","body":[{"orderId":12345678901,"quantity":-3,"legs":[{"price":"1.5"}],)"
      R"("instruments":{"Z":{"id":1},"B":[1.5,2]},"createdTime":1741383600123,"extra":{"deep":[null,true]}}]})",
      R"({"type":"POSITIONS","accountId":7,"body":[{"uid":"P1","positionKey":{"instrumentId":"1"},"quantity":300,)"
      R"("takeProfit":null}]})",
      R"({"type":"INSTRUMENTS","accountId":null,"body":[{"symbol":"X","additionalFields":{"a":"1"}}]})",
      R"({"type":"QUOTE","accountId":null,"body":[{"symbol":"X","bid":1,"ask":-0,"markPrice":1e2,"date":17}]})",
      R"({"type":"TRADE","accountId":null,"body":[{"symbol":"X","last":150.25,"volume":3},{"last":1}]})",
      // More digits than a double holds, which simdjson 3.0 itself misreads.
      R"({"type":"TRADE","accountId":null,"body":[{"symbol":"X","last":0.)" + std::string(120, '7') + R"(2}]})",
      R"({"type":"SUMMARY","accountId":null,"body":[{"symbol":"X","dayHigh":"NaN","dayLow":"1e3","dayOpen":2}]})",
      R"({"type":"SHORT_LOCATE_DESTINATIONS","accountId":null,"body":{"destinationCodes":["L1","L2"]}})",
      R"({"type":"SHORT_LOCATE_ORDER","accountId":null,"body":[{"orderId":5,"state":"LOCATE_FILLED","offerQuantity":3}]})",
      R"({"type":"SHORT_LOCATE_QUOTE","accountId":null,"body":{"requestId":"R1","rate":0.5,"expirationTime":1000}})",
      R"({"type":"ZIVO_DEFAULT_BROKERAGE_ROUTING","accountId":null,"body":{"defaultRoutes":{"EQ":{"a":"b"}}}})",
      R"({"type":"USER_SETTINGS","accountId":null,"body":{"settings":{"a":"\u00e9\ud83d\ude00","a":"last"}}})",
      R"({"type":"LADDER","accountId":null,"body":[{"orderBookSymbol":{"symbol":"X","modelFilter":"ORDER"},)"
      R"("bids":[{"price":1.5,"size":3,"marketMakerTOs":[{"exchangeCode":"Q"}]}]}]})",
      R"({"type":"TIME_AND_SALE","accountId":null,"body":[{"symbol":"X","list":[{"time":1,"price":2,"size":3}]}]})",
      R"(  ["QUOTE", null, [{"symbol":"X","bid":1.5}]]  )",
      R"({"type":"QUOTE","unknown":[1,{"a":null}],"accountId":null,"body":[{"symbol":"X"}],"more":"\n"})",
  };
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece);
    // Separate hooks for each path keep whatever one reading writes out of the other reading's
    // capture.
    CapturedHooks document_hooks;
    CapturedHooks tree_hooks;
    const auto document = read_document_message(piece, document_hooks.hooks);
    // The document reading must give a message for each piece, and none may come out as Unknown.
    ASSERT_TRUE(document.has_value());
    EXPECT_FALSE(std::holds_alternative<message::Unknown>(*document));
    // Comparing the optionals checks that the tree also reads the piece and that every field
    // matches.
    EXPECT_EQ(document, through_tree(piece, tree_hooks.hooks));
  }
}

// Each of these the document reading leaves to the tree; the frame still gets the tree's
// result, shown by the message label (or by no message at all).
TEST(DocumentMessage, LeavesEverythingElseToTheTree) {
  struct Case {
    std::string name;
    std::string piece;
    std::vector<std::string> labels;
  };
  // The labels give what the frame produced. A known label means the piece decoded, and the raw
  // type text means it became Unknown. An empty list means the piece was dropped as no envelope,
  // for example for a repeated envelope key, trailing text, a bad literal or number even in a
  // skipped member, or 129 levels of nesting. An integer beyond 64 bits still reads into a double
  // field but fails an integer one. 1e-400 reads, while 1e400 drops the piece.
  const std::vector<Case> cases = {
      {"a repeated member keeps its last value", R"({"type":"QUOTE","body":[{"symbol":1,"symbol":"X"}]})", {"Quotes"}},
      {"a repeated member whose last value is bad",
       R"({"type":"QUOTE","body":[{"symbol":"X","symbol":1}]})",
       {"QUOTE"}},
      {"accountId after the body", R"({"type":"ORDERS","body":[],"accountId":"A"})", {"Orders"}},
      {"type after the body", R"({"body":{"accountId":"A"},"type":"ACCOUNT_SWITCHED"})", {"AccountSwitched"}},
      {"no body", R"({"type":"QUOTE"})", {"QUOTE"}},
      {"an unknown type", R"({"type":"NEWS","body":{"a":1}})", {"NEWS"}},
      {"a body of the wrong kind", R"({"type":"QUOTE","body":{"symbol":"X"}})", {"QUOTE"}},
      {"an integer beyond 64 bits read as f64",
       R"({"type":"QUOTE","body":[{"symbol":"X","bid":18446744073709551616}]})",
       {"Quotes"}},
      {"an integer beyond 64 bits read as i64",
       R"({"type":"QUOTE","body":[{"symbol":"X","date":18446744073709551616}]})",
       {"QUOTE"}},
      {"a repeated envelope key", R"({"type":"QUOTE","body":[],"body":[]})", {}},
      {"a bad literal in a skipped member", R"({"type":"QUOTE","x":nul,"body":[]})", {}},
      {"a bad number in a skipped member", R"({"type":"QUOTE","body":[{"symbol":"X","y":01}]})", {}},
      {"a bad escape in a skipped member", R"({"type":"QUOTE","body":[{"symbol":"X","y":"\x"}]})", {}},
      {"a lone surrogate", R"({"type":"QUOTE","body":[{"symbol":"\udc00"}]})", {}},
      {"an underflowing double", R"({"type":"QUOTE","body":[{"symbol":"X","bid":1e-400}]})", {"Quotes"}},
      {"a number overflowing a double", R"({"type":"QUOTE","body":[{"symbol":"X","bid":1e400}]})", {}},
      {"text after the envelope", R"({"type":"QUOTE","body":[]} x)", {}},
      {"four array elements", R"(["QUOTE",null,[],1])", {}},
      {"nesting 128 deep in a skipped member",
       R"({"type":"QUOTE","body":[{"symbol":"X","extra":)" + nested_arrays(125) + "}]}",
       {"Quotes"}},
      {"nesting 129 deep in a skipped member",
       R"({"type":"QUOTE","body":[{"symbol":"X","extra":)" + nested_arrays(126) + "}]}",
       {}},
      {"nesting 129 deep in the account id",
       R"({"type":"QUOTE","accountId":)" + nested_arrays(128) + R"(,"body":[]})",
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // parse_ws_frame runs the whole frame path, so the labels show the result whichever reading
    // handled the piece.
    const ParsedFrame frame = parse_ws_frame(testing::atmo(test.piece));
    std::vector<std::string> labels;
    for (const auto& message : frame.messages) labels.emplace_back(message_label(message));
    EXPECT_EQ(labels, test.labels);
    CapturedHooks tree_hooks;
    const auto tree = through_tree(test.piece, tree_hooks.hooks);
    // The frame's first message, or nullopt when it has none, must equal the tree path's result.
    // Dropped pieces therefore line up with read_ws_envelope refusing them.
    EXPECT_EQ(frame.messages.empty() ? std::nullopt : std::optional(frame.messages.front()), tree);
  }
}

// A trade-log line must be written once, and only for a piece that reads in full.
TEST(DocumentMessage, WritesTradeLogLinesOnce) {
  // A single TRADE_LOG entry whose parametersTO carries a rejected order, placed in a MESSAGE
  // body.
  const std::string entry =
      R"({"messageCategory":"TRADE_LOG","parametersTO":{"orderStatus":"REJECTED","rejectReason":"No","symbol":"X"}})";
  // The first tail closes the envelope right after the body. The second adds a repeated body
  // member, which makes the envelope unreadable.
  for (const std::string& tail : {std::string("}"), std::string(R"(,"body":[]})")}) {
    CapturedHooks hooks;
    const ParsedFrame frame =
        parse_ws_frame(testing::atmo(R"({"type":"MESSAGE","body":[)" + entry + "]" + tail), hooks.hooks);
    // The complete piece gives one message and exactly one captured line. The piece with the
    // repeated body gives neither, so no line is written for it before it fails.
    const std::size_t expected = tail == "}" ? 1 : 0;
    EXPECT_EQ(frame.messages.size(), expected);
    EXPECT_EQ(hooks.lines.size(), expected);
  }
}

}  // namespace
}  // namespace kestrune::dxtrade::push
