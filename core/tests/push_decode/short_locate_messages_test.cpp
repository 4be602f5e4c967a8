/*
 * Tests how short-locate envelopes become requests. Destination lists, locate orders and the four
 * update types each yield codes, a ShortLocateRequest or a list of them, judged against a clock
 * fixed through CapturedHooks. The fixture decodes with those hooks and unwraps the single request
 * of an update or of a one-element order list. Anything else returns none, so a test expecting a
 * request fails on an Unknown. Orders and updates map different status words and treat times and
 * offers by different rules, which the cases set side by side.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "push_fixtures.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::push {
namespace {

using namespace std::chrono;
using model::ShortLocateQuote;
using model::ShortLocateRequest;
using model::ShortLocateStatus;
using nlohmann::json;
using testing::CapturedHooks;

// The clock of these tests; its milliseconds are dropped from the texts made of it.
const system_clock::time_point decoding_time = sys_days{2024y / 3 / 5} + 14h + 3min + 7s + 678ms;
// 14:03:07.678 printed to the second; requests with no usable creation time expect this text.
const std::string decoding_text = "2024-03-05T14:03:07Z";

struct ShortLocateMessages : ::testing::Test {
  // Each test gets its own hooks, since CapturedHooks cannot be copied and its lambdas point back
  // into it.
  CapturedHooks decoding{decoding_time};

  WsMessage decode(std::string type, std::string_view body) {
    return testing::decode(std::move(type), body, "null", decoding.hooks);
  }

  // The one request of an update, or of a one-element order list; none when it did not read.
  std::optional<ShortLocateRequest> request(std::string type, std::string_view body) {
    const WsMessage message = decode(std::move(type), body);
    if (const auto* update = std::get_if<message::ShortLocateUpdate>(&message)) return update->request;
    if (const auto* orders = std::get_if<message::ShortLocateOrders>(&message)) {
      if (orders->requests.size() == 1) return orders->requests[0];
    }
    return std::nullopt;
  }

  std::optional<ShortLocateRequest> order(const std::string& element) {
    return request("SHORT_LOCATE_ORDER", "[" + element + "]");
  }
  std::optional<ShortLocateRequest> update(std::string_view body) { return request("SHORT_LOCATE_UPDATE", body); }
};

TEST_F(ShortLocateMessages, DestinationsAsSentWithDuplicatesAndOrderKept) {
  // Object bodies without destinationCodes, and empty lists, give no codes. The array form holds
  // the code list as its single element; a bare list of codes is Unknown.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"{}", {}},
      {"[]", {}},
      {R"({"destinationCodes":[]})", {}},
      {R"({"destinationCodes":["LOC2","LOC1","LOC2"],"other":1})", {"LOC2", "LOC1", "LOC2"}},
      {R"([["A"]])", {"A"}},
  };
  for (const auto& [body, codes] : cases) {
    EXPECT_EQ(decode("SHORT_LOCATE_DESTINATIONS", body), WsMessage(message::ShortLocateDestinations{codes})) << body;
  }
}

TEST_F(ShortLocateMessages, OrderStatesMapToStatuses) {
  // Only the exact upper-case state words map. Lower case, DECLINED and empty text fall back to
  // Pending, as does an order with no state.
  const std::vector<std::pair<std::string, ShortLocateStatus>> cases = {
      {R"("PRICE_INQUIRED")", ShortLocateStatus::Pending},
      {R"("LOCATE_OFFER_RECEIVED")", ShortLocateStatus::Quoted},
      {R"("LOCATE_OFFER_ACCEPTED")", ShortLocateStatus::Accepted},
      {R"("LOCATE_FILLED")", ShortLocateStatus::Accepted},
      {R"("REJECTED")", ShortLocateStatus::Failed},
      {R"("EXPIRED")", ShortLocateStatus::Expired},
      {R"("locate_filled")", ShortLocateStatus::Pending},
      {R"("DECLINED")", ShortLocateStatus::Pending},  // no order state declines
      {R"("")", ShortLocateStatus::Pending},
  };
  for (const auto& [state, status] : cases) {
    const auto read = order(R"({"orderId":1,"state":)" + state + "}");
    ASSERT_TRUE(read) << state;
    EXPECT_EQ(read->status, status) << state;
  }
  EXPECT_EQ(order(R"({"orderId":1})")->status, ShortLocateStatus::Pending);
}

TEST_F(ShortLocateMessages, UpdateStatusesMapToStatuses) {
  // Updates use their own table, so an order-state word such as LOCATE_FILLED is not known here,
  // and matching is case-sensitive.
  const std::vector<std::pair<std::vector<std::string>, ShortLocateStatus>> cases = {
      {{"PENDING", "SUBMITTED", "PROCESSING"}, ShortLocateStatus::Pending},
      {{"QUOTED", "OFFER", "AVAILABLE"}, ShortLocateStatus::Quoted},
      {{"ACCEPTED", "FILLED", "CONFIRMED"}, ShortLocateStatus::Accepted},
      {{"DECLINED", "REJECTED_BY_USER"}, ShortLocateStatus::Declined},
      {{"EXPIRED", "TIMEOUT"}, ShortLocateStatus::Expired},
      {{"FAILED", "REJECTED", "ERROR"}, ShortLocateStatus::Failed},
      // Words of the order table, other letter cases and anything else are still pending.
      {{"LOCATE_FILLED", "PRICE_INQUIRED", "Accepted", "declined", "", "SOMETHING"}, ShortLocateStatus::Pending},
  };
  for (const auto& [words, status] : cases) {
    for (const auto& word : words) {
      // Building the body with nlohmann::json quotes and escapes each word, the empty one
      // included.
      const auto read = update(json{{"id", "R1"}, {"status", word}}.dump());
      ASSERT_TRUE(read) << word;
      EXPECT_EQ(read->status, status) << word;
    }
  }
  EXPECT_EQ(update(R"({"id":"R1"})")->status, ShortLocateStatus::Pending);
  // A null status reads like a missing one rather than losing the message.
  EXPECT_EQ(update(R"({"id":"R1","status":null})")->status, ShortLocateStatus::Pending);
}

TEST_F(ShortLocateMessages, OrderBecomesARequestWithItsOffer) {
  // provider becomes the destination, offerPrice the rate per share and totalPrice the total cost.
  // expiresIn 90000 is read as an instant, 00:01:30 after the epoch, not as a duration.
  // createdTime 999 ms truncates to the epoch.
  const ShortLocateRequest offered{
      .id = "42",
      .symbol = "ABC",
      .requested_quantity = 500,
      .destination = "LOC1",
      .status = ShortLocateStatus::Quoted,
      .quote = ShortLocateQuote{.available_quantity = 300,
                                .rate_per_share = 0.02,
                                .total_cost = 6.0,
                                .expires_at = "1970-01-01T00:01:30Z"},
      .created_at = "1970-01-01T00:00:00Z",
  };
  EXPECT_EQ(order(R"({"orderId":42,"accountId":"A1","accountCode":"C1","createdTime":999,)"
                  R"("state":"LOCATE_OFFER_RECEIVED","symbol":"ABC","requestedQuantity":500,"offerQuantity":300,)"
                  R"("filledQuantity":0,"offerPrice":0.02,"fillPrice":0,"totalPrice":6.0,"provider":"LOC1",)"
                  R"("expiresIn":90000,"rejectReason":null})"),
            offered);
  // The fifteen positions follow the members of the object above, ending with a reject reason that
  // may be text. A sixteenth position makes the order Unknown.
  EXPECT_EQ(order(R"([42,"A1","C1",999,"LOCATE_OFFER_RECEIVED","ABC",500,300,0,0.02,0,6,"LOC1",90000,"none"])"),
            offered);

  // Only the id given: every other member at its default, the creation time now.
  EXPECT_EQ(order(R"({"orderId":-5})"),
            (ShortLocateRequest{"-5", "", 0, "", ShortLocateStatus::Pending, std::nullopt, decoding_text}));
  EXPECT_EQ(order("[0]"),
            (ShortLocateRequest{"0", "", 0, "", ShortLocateStatus::Pending, std::nullopt, decoding_text}));
}

TEST_F(ShortLocateMessages, OrderOfferExpiryAndCreationTimes) {
  struct Case {
    const char* members;
    std::optional<ShortLocateQuote> quote;
    std::string created_at;
  };
  const std::vector<Case> cases = {
      // No offer without an offered quantity, whatever the prices say.
      {R"("offerQuantity":0,"offerPrice":0.05,"totalPrice":5)", std::nullopt, decoding_text},
      {R"("offerQuantity":-1,"offerPrice":0.05)", std::nullopt, decoding_text},
      // The expiry is an instant, and only a positive one.
      {R"("offerQuantity":10,"expiresIn":1700000000999)", ShortLocateQuote{10, 0.0, 0.0, "2023-11-14T22:13:20Z"},
       decoding_text},
      {R"("offerQuantity":10,"expiresIn":0)", ShortLocateQuote{10, 0.0, 0.0, ""}, decoding_text},
      {R"("offerQuantity":10,"expiresIn":-90000)", ShortLocateQuote{10, 0.0, 0.0, ""}, decoding_text},
      {R"("offerQuantity":10)", ShortLocateQuote{10, 0.0, 0.0, ""}, decoding_text},
      // Only a positive creation time is taken; otherwise it is now.
      {R"("createdTime":1700000000000)", std::nullopt, "2023-11-14T22:13:20Z"},
      {R"("createdTime":0)", std::nullopt, decoding_text},
      {R"("createdTime":-1000)", std::nullopt, decoding_text},
  };
  for (const auto& [members, quote, created_at] : cases) {
    const auto read = order(std::string(R"({"orderId":1,)") + members + "}");
    ASSERT_TRUE(read) << members;
    EXPECT_EQ(read->quote, quote) << members;
    EXPECT_EQ(read->created_at, created_at) << members;
  }
}

TEST_F(ShortLocateMessages, UpdateBecomesARequest) {
  struct Case {
    const char* body;
    // (id, symbol, requested quantity, destination, status, quote, creation time)
    ShortLocateRequest request;
  };
  // R1 has no id, so requestId names it and quantity is its requested quantity; its rate offers
  // that quantity, so 100 × 0.02 = 2.0. R2's id wins over requestId and requestedQuantity over
  // quantity, and its cost is 300 × 0.01 = 3.0.
  const auto pending = ShortLocateStatus::Pending;
  // R3 keeps its given 99.5 instead of 10 × 0.03. R4 offers quantity 0 at 0.5, so its cost is 0.0.
  // For R8, -1500 ms divided by 1000 truncates to -1 s with -500 ms left over, which gives no
  // text. -2000 ms is exactly -2 s, and -86400000 ms exactly one day before the epoch.
  const std::vector<Case> cases = {
      {R"({"requestId":"R1","quantity":100,"rate":0.02})",
       {"R1", "", 100, "", pending, ShortLocateQuote{100, 0.02, 2.0, ""}, decoding_text}},
      {R"({"id":"R2","requestId":"ignored","symbol":"ABC","requestedQuantity":500,"quantity":7,"destination":"LOC1",)"
       R"("status":"QUOTED","availableQuantity":300,"ratePerShare":0.01,"createdTime":1700000000000,"message":"hi"})",
       {"R2", "ABC", 500, "LOC1", ShortLocateStatus::Quoted, ShortLocateQuote{300, 0.01, 3.0, ""},
        "2023-11-14T22:13:20Z"}},
      // The rate per share wins over the rate; a given cost wins over the product.
      {R"({"id":"R3","availableQuantity":10,"ratePerShare":0.03,"rate":0.01,"totalCost":99.5})",
       {"R3", "", 0, "", pending, ShortLocateQuote{10, 0.03, 99.5, ""}, decoding_text}},
      // A rate alone offers the requested quantity, which may be none.
      {R"({"id":"R4","rate":0.5})", {"R4", "", 0, "", pending, ShortLocateQuote{0, 0.5, 0.0, ""}, decoding_text}},
      {R"({"id":"R5","availableQuantity":4})",
       {"R5", "", 0, "", pending, ShortLocateQuote{4, 0.0, 0.0, ""}, decoding_text}},
      // The expiry text as sent wins over the expiration time.
      {R"({"id":"R6","rate":1,"expiresAt":"whenever","expirationTime":90000})",
       {"R6", "", 0, "", pending, ShortLocateQuote{0, 1.0, 0.0, "whenever"}, decoding_text}},
      {R"({"id":"R7","rate":1,"expirationTime":90000})",
       {"R7", "", 0, "", pending, ShortLocateQuote{0, 1.0, 0.0, "1970-01-01T00:01:30Z"}, decoding_text}},
      // Times before 1970 are split by truncating division: a fraction of a second leaves
      // no text, a whole second is a date.
      {R"({"id":"R8","rate":1,"expirationTime":-1500,"createdTime":-1})",
       {"R8", "", 0, "", pending, ShortLocateQuote{0, 1.0, 0.0, ""}, ""}},
      {R"({"id":"R8","rate":1,"expirationTime":-2000,"createdTime":-86400000})",
       {"R8", "", 0, "", pending, ShortLocateQuote{0, 1.0, 0.0, "1969-12-31T23:59:58Z"}, "1969-12-31T00:00:00Z"}},
      // The cost and expiry alone make no offer.
      {R"({"id":"R9","totalCost":5,"expiresAt":"later","expirationTime":90000})",
       {"R9", "", 0, "", pending, std::nullopt, decoding_text}},
      // Any creation time given is taken, zero included.
      {R"({"id":"R10","createdTime":0})", {"R10", "", 0, "", pending, std::nullopt, "1970-01-01T00:00:00Z"}},
      {R"(["R11",null,"ABC",null,5])", {"R11", "ABC", 5, "", pending, std::nullopt, decoding_text}},
  };
  // Unlike an order's, an update's createdTime is used even at zero or below, as R8 and R10 show;
  // only an absent one falls back to the clock. In R11's array form, the id is first, the symbol
  // third and the requested quantity fifth, and the nulls read as absent.
  for (const auto& [body, request] : cases) EXPECT_EQ(update(body), request) << body;
}

TEST_F(ShortLocateMessages, TheFourUpdateTypesDecodeAlike) {
  const char* body = R"({"id":"R1","status":"ACCEPTED","availableQuantity":100,"rate":0.02})";
  const WsMessage expected = decode("SHORT_LOCATE_UPDATE", body);
  ASSERT_TRUE(std::holds_alternative<message::ShortLocateUpdate>(expected));
  for (const char* type : {"SHORT_LOCATE_QUOTE", "SHORT_LOCATE_STATUS", "SHORT_LOCATE_REQUEST"}) {
    // The whole WsMessage is compared, so each of the three types must decode to the same
    // ShortLocateUpdate variant.
    EXPECT_EQ(decode(type, body), expected) << type;
  }
}

// A body that does not read, or an update that names no request, loses the message whole.
TEST_F(ShortLocateMessages, UnreadableBodiesBecomeUnknown) {
  // An order needs an integer orderId, while an update needs a text id or requestId, so 1.0, "2"
  // and 7 all fail. Other failures are a null for accountCode or offerQuantity, a price as text, a
  // fractional quantity, an empty or over-long array, and a body of the wrong shape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":null})"},
      {"SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":["A",1]})"},
      {"SHORT_LOCATE_DESTINATIONS", "null"},
      {"SHORT_LOCATE_DESTINATIONS", R"(["A"])"},
      {"SHORT_LOCATE_ORDER", "{}"},
      {"SHORT_LOCATE_ORDER", "null"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1},{"symbol":"no id"}])"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1},{"orderId":"2"}])"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1.0}])"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1,"accountCode":null}])"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1,"offerQuantity":null}])"},
      {"SHORT_LOCATE_ORDER", R"([{"orderId":1,"offerPrice":"0.02"}])"},
      {"SHORT_LOCATE_ORDER", R"([[]])"},
      {"SHORT_LOCATE_ORDER", R"([[1,"","",0,"","",0,0,0,0,0,0,"",0,null,"surplus"]])"},
      {"SHORT_LOCATE_UPDATE", "{}"},
      {"SHORT_LOCATE_UPDATE", R"({"symbol":"ABC","rate":0.02})"},
      {"SHORT_LOCATE_UPDATE", R"({"id":7})"},
      {"SHORT_LOCATE_UPDATE", R"({"id":null,"requestId":null})"},
      {"SHORT_LOCATE_QUOTE", R"({"id":"R1","quantity":1.5})"},
      {"SHORT_LOCATE_STATUS", R"({"id":"R1","rate":"0.02"})"},
      {"SHORT_LOCATE_REQUEST", "null"},
  };
  for (const auto& [type, body] : cases) {
    EXPECT_EQ(decode(type, body), WsMessage(message::Unknown{type, json::parse(body)})) << type << " " << body;
  }
  // None of these lost messages wrote a decoding line through the hooks.
  EXPECT_TRUE(decoding.lines.empty());
}

}  // namespace
}  // namespace kestrune::dxtrade::push
