// Placing an order: one body sent byte for byte to the pre-check and then to the order
// endpoint, its keys, number forms and request id, the "[order]" lines, and what each reply
// of either endpoint makes of the call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "dxtrade/order_body.h"
#include "fake_dxtrade/rest_routes.h"
#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;
using fake_dxtrade::FakeRequest;

// Both paths are compared with the full request target, so a query string added to either call
// would fail these checks.
constexpr std::string_view pre_check_path = "/api/prospectiveMetrics/orders/single";
constexpr std::string_view order_path = "/api/orders/single";

// Unpacks an OrderTicket into place_order's positional arguments, so tests can build tickets with
// designated initializers and leave optional fields empty.
broker::Result<std::string> place(DxTradeBroker& broker, const OrderTicket& ticket) {
  return broker.place_order(ticket.symbol, ticket.side, ticket.order_type, ticket.quantity, ticket.limit_price,
                            ticket.stop_price, ticket.time_in_force, ticket.position_effect, ticket.instrument_id);
}

// A plain limit buy of 100 at 10.0 for the day, with no stop price, position effect or instrument
// id. It is used wherever the body itself is not the point.
OrderTicket limit_buy() {
  return {.symbol = "ABC",
          .side = "BUY",
          .order_type = "LIMIT",
          .quantity = 100,
          .limit_price = 10.0,
          .time_in_force = "DAY"};
}

// The body with its request id, which must have the order form, replaced by "ID".
std::string with_id_replaced(const std::string& body, std::string_view tracking_id) {
  // Only an id of the form gwt-uid-, four digits from 1000 to 9999, a dash and this tracking id is
  // masked. An id in any other form stays in the body, so the whole-body comparison fails instead
  // of hiding it.
  const std::regex id("\"requestId\":\"gwt-uid-[1-9][0-9]{3}-" + std::string(tracking_id) + "\"");
  return std::regex_replace(body, id, "\"requestId\":\"ID\"");
}

TEST(PlaceOrder, SameBodyGoesToPreCheckThenOrder) {
  fake_dxtrade::FakeDxTrade fake;
  // The stock route "SMART" makes the body carry additionalParameters.DXBRO_ROUTING; without a
  // route that key is left out.
  auto test = make_broker(fake, {.stock_route = "SMART"});
  StderrCapture stderr_lines;
  const auto reply = place(test.broker, limit_buy());
  const std::string captured = stderr_lines.finish();
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(*reply, fake_dxtrade::order_reply);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, pre_check_path);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, order_path);
  // The pre-check and the order carry identical bytes, request id included, so one id is drawn for
  // each placement and not for each request.
  EXPECT_EQ(requests[0].body, requests[1].body);
  // Keys come out in alphabetical order, the whole limit price keeps its decimal point as a real,
  // the whole quantity is written as an integer, and the leg defaults to OPENING with
  // ratioQuantity 1.
  EXPECT_EQ(with_id_replaced(requests[1].body, "track"),
            R"({"accountId":"ACC-1","additionalParameters":{"DXBRO_ROUTING":"SMART"},)"
            R"("legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],"limitPrice":10.0,)"
            R"("orderSide":"BUY","orderType":"LIMIT","quantity":100,"requestId":"ID","timeInForce":"DAY"})");
  // Every request carries the CSRF token, tracking id and cookie that make_broker gave the
  // session.
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(request.header("X-CSRF-Token"), "tok");
    EXPECT_EQ(request.header("X-Atmosphere-tracking-id"), "track");
    EXPECT_EQ(request.header("Cookie"), "JSESSIONID=s1");
  }

  // The expected order is payload, pre-check POST, pre-check summary, then order POST. The summary
  // prints resultingBP with two decimals and estimatedBPEffect with four, taken from the fake's
  // pre-check reply.
  const std::vector<std::string> expected_lines = {
      "[order] payload: " + requests[0].body,
      "[order] POST " + fake.base_url() + std::string(pre_check_path) + " (pre-check)",
      "[order] pre-check (200): resultingBP=1234.50, estimatedBPEffect=0.0000, PDT=true",
      "[order] POST " + fake.base_url() + std::string(order_path) + " (order)",
  };
  // tagged_lines keeps only lines that start with "[order]" once any stamp is removed, so other
  // captured diagnostics in between do not disturb the comparison.
  EXPECT_EQ(tagged_lines(captured, "[order]"), expected_lines);
  // Plain lines: no time stamp.
  EXPECT_TRUE(captured.starts_with("[order] payload: ")) << captured;
}

// One row of the body table: the broker setup it is built with, the ticket placed, and the exact
// body expected.
struct BodyCase {
  const char* name;
  BrokerSetup setup;
  OrderTicket ticket;
  const char* body;  // with the request id as "ID"
};

TEST(PlaceOrder, BodyKeysAndNumberForms) {
  // Only the exact side "SELL" negates the quantity, so "sell" stays positive. A 1e20 sell
  // saturates to the int64 minimum. MARKET drops both prices and STOP_MARKET keeps only the stop.
  // An id of "+00042" becomes 42, while "4.2" is left out of the leg. An empty stock route still
  // sends the routing key with an empty value.
  const BodyCase cases[] = {
      {"sell negates",
       {},
       {.symbol = "ABC",
        .side = "SELL",
        .order_type = "LIMIT",
        .quantity = 100,
        .limit_price = 10.25,
        .time_in_force = "GTC"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("limitPrice":10.25,"orderSide":"SELL","orderType":"LIMIT","quantity":-100,"requestId":"ID","timeInForce":"GTC"})"},
      {"only SELL exactly negates",
       {},
       {.symbol = "ABC", .side = "sell", .order_type = "MARKET", .quantity = 100, .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"sell","orderType":"MARKET","quantity":100,"requestId":"ID","timeInForce":"DAY"})"},
      {"fraction as a real, market ignores prices",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "MARKET",
        .quantity = 100.5,
        .limit_price = 10.0,
        .stop_price = 9.0,
        .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"BUY","orderType":"MARKET","quantity":100.5,"requestId":"ID","timeInForce":"DAY"})"},
      {"market ignores even prices that could not be sent",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "MARKET",
        .quantity = 1,
        .limit_price = std::numeric_limits<double>::quiet_NaN(),
        .stop_price = std::numeric_limits<double>::infinity(),
        .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"BUY","orderType":"MARKET","quantity":1,"requestId":"ID","timeInForce":"DAY"})"},
      {"sold fraction",
       {},
       {.symbol = "ABC", .side = "SELL", .order_type = "MARKET", .quantity = 0.25, .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"SELL","orderType":"MARKET","quantity":-0.25,"requestId":"ID","timeInForce":"DAY"})"},
      {"limit without a price",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "LIMIT",
        .quantity = 1,
        .stop_price = 9.0,
        .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"BUY","orderType":"LIMIT","quantity":1,"requestId":"ID","timeInForce":"DAY"})"},
      {"stop limit carries both, whole prices as reals",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "STOP_LIMIT",
        .quantity = 1,
        .limit_price = 10.0,
        .stop_price = 9.0,
        .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("limitPrice":10.0,"orderSide":"BUY","orderType":"STOP_LIMIT","quantity":1,"requestId":"ID",)"
       R"("stopPrice":9.0,"timeInForce":"DAY"})"},
      {"stop market carries only the stop",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "STOP_MARKET",
        .quantity = 1,
        .limit_price = 10.0,
        .stop_price = 0.00001,
        .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"BUY","orderType":"STOP_MARKET","quantity":1,"requestId":"ID","stopPrice":0.00001,)"
       R"("timeInForce":"DAY"})"},
      {"huge sell saturates",
       {},
       {.symbol = "ABC", .side = "SELL", .order_type = "MARKET", .quantity = 1e20, .time_in_force = "DAY"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"SELL","orderType":"MARKET","quantity":-9223372036854775808,"requestId":"ID","timeInForce":"DAY"})"},
      {"instrument id and closing effect",
       {},
       {.symbol = "ABC",
        .side = "SELL",
        .order_type = "MARKET",
        .quantity = 5,
        .time_in_force = "DAY",
        .position_effect = "CLOSING",
        .instrument_id = "+00042"},
       R"({"accountId":"ACC-1","legs":[{"instrumentId":42,"positionEffect":"CLOSING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"SELL","orderType":"MARKET","quantity":-5,"requestId":"ID","timeInForce":"DAY"})"},
      {"unreadable instrument id left out",
       {},
       {.symbol = "ABC",
        .side = "BUY",
        .order_type = "MARKET",
        .quantity = 5,
        .time_in_force = "DAY",
        .instrument_id = "4.2"},
       R"({"accountId":"ACC-1","legs":[{"positionEffect":"OPENING","ratioQuantity":1,"symbol":"ABC"}],)"
       R"("orderSide":"BUY","orderType":"MARKET","quantity":5,"requestId":"ID","timeInForce":"DAY"})"},
      {"empty texts stay empty",
       {.stock_route = ""},
       {.symbol = "A\"B",
        .side = "BUY",
        .order_type = "MARKET",
        .quantity = 5,
        .time_in_force = "DAY",
        .position_effect = ""},
       R"({"accountId":"ACC-1","additionalParameters":{"DXBRO_ROUTING":""},)"
       R"("legs":[{"positionEffect":"","ratioQuantity":1,"symbol":"A\"B"}],)"
       R"("orderSide":"BUY","orderType":"MARKET","quantity":5,"requestId":"ID","timeInForce":"DAY"})"},
  };
  // One fake serves every row, so its request log grows from row to row.
  fake_dxtrade::FakeDxTrade fake;
  for (const auto& [name, setup, ticket, body] : cases) {
    // A fresh broker for each row, built with that row's setup, so a route or tracking id set in
    // one row does not carry into the next.
    auto test = make_broker(fake, setup);
    // Standard error is captured here only to keep the order lines out of the test output.
    StderrCapture quiet;
    ASSERT_TRUE(place(test.broker, ticket)) << name;
    const auto sent = fake.requests_to(order_path);
    // sent.back() is the order this row just placed, since rows run in turn against the same fake.
    EXPECT_EQ(with_id_replaced(sent.back().body, "track"), body) << name;
  }
}

TEST(PlaceOrder, RequestIdsAreDrawnAfreshAndKeepAnEmptyTrackingId) {
  fake_dxtrade::FakeDxTrade fake;
  // Two brokers on one fake. The untracked one has an empty tracking id, which must still leave
  // the final dash.
  auto tracked = make_broker(fake);
  auto untracked = make_broker(fake, {.tracking_id = ""});
  StderrCapture quiet;
  // The distinct ids seen over five placements of the same ticket.
  std::set<std::string> ids;
  const std::regex tracked_id("gwt-uid-[1-9][0-9]{3}-track");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(place(tracked.broker, limit_buy()));
    // The id is read back from the order body just sent; each placement draws a new UUID, so its
    // number can change.
    const auto body = nlohmann::json::parse(fake.requests_to(order_path).back().body);
    const std::string id = body.at("requestId");
    EXPECT_TRUE(std::regex_match(id, tracked_id)) << id;
    ids.insert(id);
  }
  // Five draws from 9000 numbers: a repeat is possible but rare (about one run in 900).
  EXPECT_GE(ids.size(), 4u);
  ASSERT_TRUE(place(untracked.broker, limit_buy()));
  const auto body = nlohmann::json::parse(fake.requests_to(order_path).back().body);
  // With an empty tracking id, the id ends right after the dash that follows the number.
  EXPECT_TRUE(std::regex_match(body.at("requestId").get<std::string>(), std::regex("gwt-uid-[1-9][0-9]{3}-")));
}

// Checks run in a fixed order: quantity first, then limit price, then stop price. A NaN quantity
// with a NaN limit reports the quantity, and a -inf limit with a NaN stop reports the limit.
TEST(PlaceOrder, QuantityOrPriceThatCannotBeSentIsRefusedBeforeSending) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Every case is a SELL, yet a quantity of -100 is reported as -100. The check therefore sees the
  // quantity as given, before any negation.
  const auto sell = [](double quantity, std::string order_type, std::optional<double> limit_price,
                       std::optional<double> stop_price) {
    return OrderTicket{.symbol = "ABC",
                       .side = "SELL",
                       .order_type = std::move(order_type),
                       .quantity = quantity,
                       .limit_price = limit_price,
                       .stop_price = stop_price,
                       .time_in_force = "DAY"};
  };
  // The messages print numbers as 0, -100, NaN, inf and -inf.
  const std::pair<OrderTicket, const char*> cases[] = {
      {sell(0.0, "LIMIT", 10.0, {}), "Order quantity must be a positive number, got 0"},
      {sell(-100.0, "LIMIT", 10.0, {}), "Order quantity must be a positive number, got -100"},
      {sell(nan, "LIMIT", 10.0, {}), "Order quantity must be a positive number, got NaN"},
      {sell(inf, "LIMIT", 10.0, {}), "Order quantity must be a positive number, got inf"},
      {sell(nan, "LIMIT", nan, {}), "Order quantity must be a positive number, got NaN"},
      {sell(100, "LIMIT", nan, {}), "Order limit price must be a finite number, got NaN"},
      {sell(100, "STOP_LIMIT", inf, 9.0), "Order limit price must be a finite number, got inf"},
      {sell(100, "STOP_LIMIT", -inf, nan), "Order limit price must be a finite number, got -inf"},
      {sell(100, "STOP_LIMIT", 10.0, nan), "Order stop price must be a finite number, got NaN"},
      {sell(100, "STOP_MARKET", {}, -inf), "Order stop price must be a finite number, got -inf"},
  };
  // One broker serves all rows; since nothing is sent, the fake's log must still be empty at the
  // end.
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  for (const auto& [ticket, text] : cases) {
    StderrCapture stderr_lines;
    const auto reply = place(test.broker, ticket);
    const std::string captured = stderr_lines.finish();
    ASSERT_FALSE(reply) << text;
    // Refusals come back as Http-kind errors with the "HTTP error: " prefix, even though no
    // request was made.
    EXPECT_EQ(reply.error().kind(), broker::BrokerError::Kind::Http);
    EXPECT_EQ(reply.error().text(), std::string("HTTP error: ") + text);
    // The refusal comes before anything is logged, not even the payload line.
    EXPECT_EQ(captured, "");
  }
  EXPECT_TRUE(fake.requests().empty());
}

// The pre-check never decides the call. Each reply here, even 422 or 500, changes only the
// pre-check line, and the order is still sent once.
TEST(PlaceOrder, PreCheckRepliesOnlyShapeTheirLine) {
  // 600 bytes, over the 500-character cut of the raw reply line.
  const std::string cut_body(600, 'x');
  std::string wide_body;
  for (int i = 0; i < 600; ++i) wide_body += "\xc3\xa9";  // é, two bytes each
  // Deeper than the JSON reader's nesting limit: not read as JSON.
  const std::string deep_body = R"({"resultingBP":1,"x":)" + std::string(128, '[') + std::string(128, ']') + "}";
  // A summary needs a numeric resultingBP; 0.005 is shown as 0.01. A non-numeric estimatedBPEffect
  // is shown as 0.0000, and PDT is true only when potentialDayTrader is true. A string
  // resultingBP, an array, 1e400 or too much nesting falls back to the raw reply. The 600 one-byte
  // characters are cut to 500 bytes, and the 600 two-byte ones to 1000 bytes. Both cuts keep 500
  // characters.
  const std::pair<FakeReply, std::string> cases[] = {
      {FakeReply::json(R"({"resultingBP":10,"estimatedBPEffect":-2.5,"metrics":{"potentialDayTrader":"yes"}})", 422),
       "[order] pre-check (422): resultingBP=10.00, estimatedBPEffect=-2.5000, PDT=false"},
      {FakeReply::json(R"({"resultingBP":0.005,"estimatedBPEffect":"1","metrics":true})"),
       "[order] pre-check (200): resultingBP=0.01, estimatedBPEffect=0.0000, PDT=false"},
      {FakeReply::json(R"({"resultingBP":"1234.5","metrics":{"potentialDayTrader":true}})"),
       R"([order] pre-check response (200): {"resultingBP":"1234.5","metrics":{"potentialDayTrader":true}})"},
      {FakeReply::json(R"([{"resultingBP":1}])"), R"([order] pre-check response (200): [{"resultingBP":1}])"},
      {FakeReply::json(R"({"resultingBP":1e400})"), R"([order] pre-check response (200): {"resultingBP":1e400})"},
      {FakeReply::json(deep_body), "[order] pre-check response (200): " + deep_body},
      {FakeReply::json(cut_body, 500), "[order] pre-check response (500): " + cut_body.substr(0, 500)},
      {FakeReply::json(wide_body, 200), "[order] pre-check response (200): " + wide_body.substr(0, 1000)},
  };
  // A fresh fake for each row, so its scripted pre-check reply and its request log belong to that
  // row alone.
  for (const auto& [pre_check, line] : cases) {
    fake_dxtrade::FakeDxTrade fake;
    fake.reply("POST", std::string(pre_check_path), pre_check);
    auto test = make_broker(fake);
    StderrCapture stderr_lines;
    const auto reply = place(test.broker, limit_buy());
    const std::string captured = stderr_lines.finish();
    EXPECT_TRUE(reply) << line;
    // The prefix matches both the summary and the raw-reply form, and exactly one must appear: the
    // fallback replaces the summary rather than adding to it.
    const auto lines = tagged_lines(captured, "[order] pre-check");
    ASSERT_EQ(lines.size(), 1u) << captured;
    EXPECT_EQ(lines[0], line);
    EXPECT_EQ(fake.requests_to(order_path).size(), 1u);
  }
}

TEST(PlaceOrder, PreCheckThatGetsNoReplyStillPlacesTheOrder) {
  fake_dxtrade::FakeDxTrade fake;
  // The reply is scripted with a 30-second wait while the request timeout is 200 ms, so the
  // pre-check times out.
  fake.reply("POST", std::string(pre_check_path), {200, {}, "{}", std::chrono::seconds(30)});
  auto test = make_broker(fake, {.request_timeout = std::chrono::milliseconds(200)});
  StderrCapture stderr_lines;
  const auto reply = place(test.broker, limit_buy());
  const std::string captured = stderr_lines.finish();
  ASSERT_TRUE(reply) << reply.error().text();
  const auto lines = tagged_lines(captured, "[order]");
  ASSERT_EQ(lines.size(), 4u) << captured;
  // The failure takes the summary's place as the third order line, and the order POST still
  // follows as the fourth.
  EXPECT_TRUE(lines[2].starts_with("[order] pre-check failed (continuing): ")) << lines[2];
  // The failure line must carry some client error text after its prefix.
  EXPECT_GT(lines[2].size(), std::string_view("[order] pre-check failed (continuing): ").size());
  EXPECT_TRUE(lines[3].ends_with(" (order)"));
  EXPECT_EQ(fake.requests_to(order_path).size(), 1u);
}

// Statuses 399 and 204 count as accepted and return the body, even an empty one. Statuses 400 and
// 502 become errors that quote the status and the whole body, newlines included.
TEST(PlaceOrder, OrderReplyStatusDecides) {
  struct Case {
    FakeReply reply;
    std::optional<std::string> body;  // returned
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {FakeReply::json("accepted-ish", 399), "accepted-ish", std::nullopt},
      {FakeReply::json("", 204), "", std::nullopt},
      {FakeReply::json(R"({"message":"Insufficient buying power"})", 400), std::nullopt,
       R"(HTTP error: Order rejected: HTTP 400 {"message":"Insufficient buying power"})"},
      {FakeReply::json("<html>\nBad gateway\n</html>", 502), std::nullopt,
       "HTTP error: Order rejected: HTTP 502 <html>\nBad gateway\n</html>"},
  };
  for (const auto& [scripted, body, error] : cases) {
    fake_dxtrade::FakeDxTrade fake;
    // Only the order reply is scripted, so the pre-check gets the fake's default reply and does
    // not affect the outcome.
    fake.reply("POST", std::string(order_path), scripted);
    auto test = make_broker(fake);
    StderrCapture quiet;
    const auto reply = place(test.broker, limit_buy());
    if (body) {
      ASSERT_TRUE(reply) << reply.error().text();
      EXPECT_EQ(*reply, *body);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().text(), *error);
    }
  }
}

// Unlike the pre-check, the order has no fallback. The timeout becomes an Http-kind error whose
// detail names the full order URL.
TEST(PlaceOrder, OrderThatGetsNoReplyFailsWithTheClientText) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("POST", std::string(order_path), {200, {}, "{}", std::chrono::seconds(30)});
  auto test = make_broker(fake, {.request_timeout = std::chrono::milliseconds(200)});
  StderrCapture quiet;
  const auto reply = place(test.broker, limit_buy());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind(), broker::BrokerError::Kind::Http);
  EXPECT_TRUE(reply.error().detail().find(fake.base_url() + std::string(order_path)) != std::string::npos)
      << reply.error().detail();
}

}  // namespace
}  // namespace kestrune::dxtrade
