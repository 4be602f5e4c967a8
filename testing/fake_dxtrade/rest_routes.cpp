/*
 * Registers a fixed JSON reply for each trading endpoint on a `FakeDxTrade`. The reply bodies are
 * the constants from the header. For example, the three short-locate paths share `locate_reply`,
 * and several subscription and cancel paths answer "{}". A test can then replace any one of these
 * routes.
 */
#include "fake_dxtrade/rest_routes.h"

#include <string>

#include "fake_dxtrade/fake_dxtrade.h"

namespace kestrune::fake_dxtrade {

void add_rest_routes(FakeDxTrade& fake) {
  // Copies each body into a std::string because `FakeReply::json` takes a string.
  const auto json = [](std::string_view body) { return FakeReply::json(std::string(body)); };
  fake.reply("POST", "/api/prospectiveMetrics/orders/single", json(pre_check_reply));
  fake.reply("POST", "/api/orders/single", json(order_reply));
  fake.reply("DELETE", "/api/orders/cancel", json("{}"));
  fake.reply("POST", "/api/positions/close", json("{}"));
  fake.reply("GET", "/api/suggest/multiasset", json(search_reply));
  fake.reply("GET", "/api/instruments/info", json(instrument_reply));
  for (const char* path :
       {"/api/instruments/subscribeInstrumentSymbols", "/api/marketdata", "/api/marketdepth", "/api/timeandsale"}) {
    fake.reply("PUT", path, json("{}"));
  }
  fake.reply("POST", "/api/orders/historyToOrders", json("{}"));
  for (const char* path : {"/api/shortlocate/issue", "/api/shortlocate/accept", "/api/shortlocate/decline"}) {
    fake.reply("POST", path, json(locate_reply));
  }
}

}  // namespace kestrune::fake_dxtrade
