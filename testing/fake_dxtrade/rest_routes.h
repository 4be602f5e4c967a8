#pragma once
// The platform's trading endpoints, each answering as a platform that accepts the request:
// pre-check and order, cancel and position close, symbol search and instrument details,
// the market-data, depth and time-and-sales subscriptions, order history, short locates.
// Tests replace single routes to script refusals and odd replies.
#include <string_view>

namespace kestrune::fake_dxtrade {

class FakeDxTrade;

inline constexpr std::string_view pre_check_reply = R"({"resultingBP":1234.5,"metrics":{"potentialDayTrader":true}})";
inline constexpr std::string_view order_reply = R"({"orderId":1})";
inline constexpr std::string_view search_reply = R"({"root":{"suggests":[{"id":123,"name":"ABC"}]}})";
inline constexpr std::string_view instrument_reply =
    R"({"id":1001,"symbol":"ABC","description":"ABC Corp","type":"STOCK","currency":"USD",)"
    R"("additionalFields":{"VISION_EASY_TO_BORROW":"true"}})";
inline constexpr std::string_view locate_reply = R"({"status":"PENDING"})";

// POST /api/prospectiveMetrics/orders/single : pre_check_reply
// POST /api/orders/single : order_reply
// DELETE /api/orders/cancel, POST /api/positions/close : {}
// GET /api/suggest/multiasset : search_reply
// GET /api/instruments/info : instrument_reply
// PUT /api/instruments/subscribeInstrumentSymbols, /api/marketdata, /api/marketdepth,
//   /api/timeandsale, POST /api/orders/historyToOrders : {}
// POST /api/shortlocate/issue, /accept, /decline : locate_reply
void add_rest_routes(FakeDxTrade& fake);

}  // namespace kestrune::fake_dxtrade
