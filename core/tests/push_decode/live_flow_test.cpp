/*
 * Feeds whole frames through the FrameFlow fixture, which splits each frame, turns every message
 * into broker events and applies them to one AppState, keeping the event texts, the state's own
 * lines and the decoding lines. Each test calls receive in sequence, so a later frame meets the
 * state the earlier ones left. The assertions check that merged state rather than single messages.
 * The cases cover quotes merging field by field, the short-locate lifecycle, reject reasons
 * matched to orders, and routes and settings that either replace the whole map or leave it
 * untouched.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using model::PriceQuote;
using model::ShortLocateQuote;
using model::ShortLocateRequest;
using model::ShortLocateStatus;
using testing::atmo;
using Lines = std::vector<std::string>;

// Live traffic after the snapshot, frame by frame into one state.
using LiveFlow = testing::FrameFlow;

// The body is spliced in as raw JSON text, so it must already be valid JSON. atmo then adds the
// UTF-16 length prefix. Two results joined make one frame carrying two messages, as the last frame
// of the quote test does.
std::string envelope(const std::string& type, const std::string& body) {
  return atmo(R"({"type":")" + type + R"(","body":)" + body + "}");
}

TEST_F(LiveFlow, QuoteStreamMergesFieldByField) {
  receive(envelope("QUOTE", R"([{"symbol":"X","bid":1.5,"ask":1.6,"markPrice":1.55,"date":17}])"));
  receive(envelope("TRADE", R"([{"symbol":"X","last":1.58,"volume":300,"time":20,"quantity":5,"lastDirection":1}])"));
  // No mark price: the last trade price stays.
  receive(envelope("QUOTE", R"([{"symbol":"X","bid":1.52,"date":21}])"));
  // A summary reads even with a "NaN" text but yields no records, so it adds no event and leaves
  // the prices alone.
  receive(envelope("SUMMARY", R"([{"symbol":"X","dayHigh":"NaN","dayLow":1.2}])"));
  // One bad element: neither record reaches the state.
  receive(envelope("QUOTE", R"([{"symbol":"Y","bid":2},{"symbol":"X","bid":"1.9"}])"));
  // Two messages in one frame, applied in order; the later present fields win.
  receive(envelope("QUOTE", R"([{"symbol":"Z","bid":3,"ask":3.2},{"symbol":"Z","ask":3.1}])") +
          envelope("TRADE", R"([{"symbol":"Z","last":3.05}])"));

  // Six events, one per record that read: three for X, and two quotes and a trade for Z. The
  // summary and the unknown message give none.
  EXPECT_EQ(events.size(), 6u);
  // X traced: bid 1.5 then 1.52; ask 1.6 from the first quote; last 1.55 (mark price), then 1.58
  // from the trade; timestamp 17, 20, then 21; volume 300 from the trade. No Z record sent a
  // timestamp or volume, so both stay empty.
  EXPECT_EQ(state.prices, (std::map<std::string, PriceQuote>{
                              {"X", {"X", 1.52, 1.6, 1.58, 21, 300}},
                              {"Z", {"Z", 3.0, 3.1, 3.05, std::nullopt, std::nullopt}},
                          }));
  // The first state line is written when the first quote applies, before the trade changes last.
  EXPECT_EQ(state_lines.front(), "[state] PRICE_UPDATE symbol=X bid=Some(1.5) ask=Some(1.6) last=Some(1.55)");
}

TEST_F(LiveFlow, LocatesRequestedQuotedAndAcceptedDeclinedOrExpired) {
  // The clock stands still at 14:00 UTC. A request that sends no creation time takes this instant,
  // as R1's expected created_at shows.
  decoding.now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14};
  receive(envelope("SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":["LOC1","LOC2"]})"));

  // R1 is requested, quoted and accepted.
  receive(envelope("SHORT_LOCATE_REQUEST",
                   R"({"requestId":"R1","symbol":"ABC","quantity":500,"destination":"LOC1","status":"SUBMITTED"})"));
  const ShortLocateRequest requested{"R1", "ABC", 500, "LOC1", ShortLocateStatus::Pending, {}, "2024-03-05T14:00:00Z"};
  ASSERT_EQ(state.short_locate_requests, std::vector{requested});

  // Both times are epoch milliseconds: created at 14:00:00, and expiring 90 s later at 14:01:30.
  receive(envelope("SHORT_LOCATE_QUOTE",
                   R"({"id":"R1","symbol":"ABC","requestedQuantity":500,"destination":"LOC1","status":"QUOTED",)"
                   R"("availableQuantity":300,"ratePerShare":0.02,"expirationTime":1709647290000,)"
                   R"("createdTime":1709647200000})"));
  ShortLocateRequest quoted = requested;
  quoted.status = ShortLocateStatus::Quoted;
  // The total cost of 6.0 is the available 300 times the rate of 0.02. The creation time is
  // unchanged because the quote's createdTime is the same instant the clock gave.
  quoted.quote = ShortLocateQuote{300, 0.02, 6.0, "2024-03-05T14:01:30Z"};
  ASSERT_EQ(state.short_locate_requests, std::vector{quoted});

  receive(envelope("SHORT_LOCATE_STATUS",
                   R"({"id":"R1","symbol":"ABC","requestedQuantity":500,"destination":"LOC1","status":"ACCEPTED",)"
                   R"("availableQuantity":300,"ratePerShare":0.02,"totalCost":6.0,"expiresAt":"2024-03-05T14:01:30Z",)"
                   R"("createdTime":1709647200000})"));
  ShortLocateRequest accepted = quoted;
  accepted.status = ShortLocateStatus::Accepted;

  // R2 is quoted, then declined; an update that names no request changes nothing.
  receive(envelope("SHORT_LOCATE_UPDATE",
                   R"({"id":"R2","symbol":"XYZ","quantity":100,"status":"OFFER","rate":0.05,"createdTime":0})"));
  receive(envelope("SHORT_LOCATE_UPDATE", R"({"symbol":"XYZ","status":"ACCEPTED"})"));
  receive(envelope("SHORT_LOCATE_UPDATE", R"({"id":"R2","symbol":"XYZ","quantity":100,"status":"DECLINED",)"
                                          R"("createdTime":0})"));
  // The declined update carries no rate or offered quantity, so R2's earlier offer is gone from
  // the state. createdTime 0 is taken as the epoch, and no destination was ever sent.
  const ShortLocateRequest declined{"R2", "XYZ", 100, "", ShortLocateStatus::Declined, {}, "1970-01-01T00:00:00Z"};

  // Locate order 77 is offered, then expires; its list arrives with the other request.
  receive(envelope("SHORT_LOCATE_ORDER",
                   R"([{"orderId":77,"state":"LOCATE_OFFER_RECEIVED","symbol":"QQQ","requestedQuantity":50,)"
                   R"("offerQuantity":50,"offerPrice":0.1,"totalPrice":5,"provider":"LOC2",)"
                   R"("expiresIn":1709647290000,"createdTime":1709647200000}])"));
  ASSERT_EQ(state.short_locate_requests.size(), 3u);
  EXPECT_EQ(state.short_locate_requests[2].status, ShortLocateStatus::Quoted);
  receive(envelope("SHORT_LOCATE_ORDER",
                   R"([{"orderId":77,"state":"EXPIRED","symbol":"QQQ","requestedQuantity":50,"provider":"LOC2",)"
                   R"("createdTime":1709647200000}])"));
  // Without an offer quantity, the expired order has no quote. Its entry replaces the quoted one
  // in third place.
  const ShortLocateRequest expired{"77", "QQQ", 50, "LOC2", ShortLocateStatus::Expired, {}, "2024-03-05T14:00:00Z"};

  EXPECT_EQ(state.short_locate_destinations, (std::vector<std::string>{"LOC1", "LOC2"}));
  // Requests keep the position where each first appeared; a later record with the same id replaces
  // that entry instead of adding one.
  EXPECT_EQ(state.short_locate_requests, (std::vector{accepted, declined, expired}));
  // The eight events are one for the destinations, three for R1, two for R2 and two for order 77.
  // The nameless update adds none.
  EXPECT_EQ(events.size(), 8u);
}

// A rejection names its order by code or id, or else by symbol among rejected orders.
TEST_F(LiveFlow, RejectionReasonsReachTheirOrders) {
  receive(envelope("ACCOUNTS", R"({"currentAccount":{"id":"A1"},"availableAccounts":[{"id":"A1"}]})"));
  // The accountId sits beside the body here, so atmo is called directly instead of envelope.
  receive(atmo(R"({"type":"ORDERS","accountId":"A1","body":[
      {"orderId":"1","orderCode":"K1","instrument":"ABC","status":"WORKING"},
      {"orderId":"555","instrument":"ABC","status":"WORKING"},
      {"orderId":"3","instrument":"XYZ","status":"REJECTED"},
      {"orderId":"4","instrument":"XYZ","status":"WORKING"}]})"));
  // K1 matches order 1 by its code, and "555" as orderCode matches order 2's id. The
  // ORDER-category entry leaves order 4 without a reason. The symbol-only XYZ entry goes to order
  // 3, the rejected one of the two XYZ orders.
  receive(envelope("MESSAGE", R"([
      {"messageCategory":"TRADE_LOG","parametersTO":{"orderStatus":"REJECTED","orderKey":"K1","symbol":"ABC",
                                                     "rejectReason":"Insufficient buying power"}},
      {"messageCategory":"TRADE_LOG","parametersTO":{"orderStatus":"REJECTED","orderCode":"555",
                                                     "rejectReason":"Price out of range"}},
      {"messageCategory":"ORDER","parametersTO":{"orderStatus":"REJECTED","orderKey":"4","rejectReason":"no"}},
      {"messageCategory":"TRADE_LOG","parametersTO":{"orderStatus":"REJECTED","symbol":"XYZ",
                                                     "rejectReason":"Halted"}}])"));

  std::vector<std::optional<std::string>> reasons;
  for (const auto& order : state.orders) reasons.push_back(order.reject_reason);
  EXPECT_EQ(reasons, (std::vector<std::optional<std::string>>{"Insufficient buying power", "Price out of range",
                                                              "Halted", std::nullopt}));
  // Only the three TRADE_LOG entries write a line. The symbol text is the message's own, so it is
  // empty when the message sent none, even though the order was found.
  EXPECT_EQ(decoding.lines, (Lines{"[ws] ORDER REJECTED: symbol=ABC reason=Insufficient buying power",
                                   "[ws] ORDER REJECTED: symbol= reason=Price out of range",
                                   "[ws] ORDER REJECTED: symbol=XYZ reason=Halted"}));
}

TEST_F(LiveFlow, RoutesAndSettingsAreReplacedWholeOrKept) {
  receive(envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{"A1":{"STOCK":"SMART"}}})"));
  receive(envelope("USER_SETTINGS", R"({"settings":{"theme":"dark","size":"12"}})"));
  // A route given as a number, and then a setting given as a number, each make their message
  // Unknown, so the first maps stay.
  receive(envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{"A1":{"STOCK":1}}})"));
  receive(envelope("USER_SETTINGS", R"({"settings":{"theme":"light","size":12}})"));
  EXPECT_EQ(state.default_routes, (broker::DefaultRouteMap{{"A1", {{"STOCK", "SMART"}}}}));
  EXPECT_EQ(state.user_settings, (broker::TextMap{{"size", "12"}, {"theme", "dark"}}));

  receive(envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{}})"));
  receive(envelope("USER_SETTINGS", R"({"settings":{}})"));
  EXPECT_TRUE(state.default_routes.empty());
  EXPECT_TRUE(state.user_settings.empty());
  // Four events: the first two messages and the two empty ones. The two unknown messages give
  // none.
  EXPECT_EQ(events.size(), 4u);
}

}  // namespace
}  // namespace kestrune::dxtrade::push
