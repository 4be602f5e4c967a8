/*
 * Answers the push connector's route checks and builds the scripts a push connection plays. Each
 * platform message is wrapped by `envelope` into a JSON object and then into an Atmosphere
 * length-prefixed message, and each `FakePushScript::text` call turns one or more of them into one
 * WebSocket text frame. The two checks, the exact connector query and a session cookie, read only
 * the request, and `add_push_routes` hands the path to the handler `FakeDxTrade::connector`
 * builds.
 */
#include "fake_dxtrade/push_routes.h"

#include <string>

#include "fake_dxtrade/fake_dxtrade.h"
#include "fake_dxtrade/session_routes.h"

namespace kestrune::fake_dxtrade {
namespace {

// Builds {"type":…,"accountId":…,"body":…,"sequence":1} and wraps it with its Atmosphere length.
// An empty `account` leaves out the accountId key. A non-empty one goes in unquoted, so "10001"
// becomes the JSON number 10001. `body` must already be JSON text, because it is pasted in as is.
std::string envelope(std::string_view type, std::string_view account, std::string_view body) {
  std::string text = R"({"type":")" + std::string(type) + '"';
  if (!account.empty()) text += R"(,"accountId":)" + std::string(account);
  text += R"(,"body":)" + std::string(body) + R"(,"sequence":1})";
  return atmosphere_message(text);
}

}  // namespace

// Only the text after the first '?' counts, and it must equal `connector_query` byte for byte.
// Reordered parameters, an extra one or a target with no '?' all give false.
bool is_connector_query(const FakeRequest& request) {
  const std::string_view target = request.target;
  const std::size_t mark = target.find('?');
  return mark != std::string_view::npos && target.substr(mark + 1) == connector_query;
}

// Each ';'-separated pair is compared whole as name=value, after its leading spaces are dropped.
// For example, "DXTFID=fid-4e1a; JSESSIONID=session-login-1" matches on its second pair. The start
// page cookie alone never matches.
bool has_session_cookie(const FakeRequest& request) {
  const auto cookies = request.header("Cookie");
  if (!cookies) return false;
  std::string_view rest = *cookies;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    if (pair == login_session_cookie || pair == switched_session_cookie) return true;
    // After the last pair, `end` is npos, so `rest` becomes empty and the loop stops.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

// With the default id the message reads "<push_tracking_id>|60000|X|", prefixed with its length in
// UTF-16 units.
std::string atmosphere_handshake(std::string_view tracking_id) {
  return atmosphere_message(std::string(tracking_id) + "|60000|X|");
}

// Plays six text frames in all. The second account id, "20002", is a JSON string while 10001 is a
// number, so a client sees both forms.
FakePushScript standard_snapshot() {
  FakePushScript script;
  script.text(atmosphere_handshake());
  script.text(envelope("INSTRUMENTS", "",
                       R"([{"id":7,"symbol":"AAPL","type":"STOCK","currency":"USD","precision":2,)"
                       R"("additionalFields":{"borrowRate":"0.25","easyToBorrow":"true"}},)"
                       R"({"id":8,"symbol":"GME","type":"STOCK","currency":"USD","precision":2}])"));
  // Two envelopes concatenated into one frame, so a client must split a frame that holds more than
  // one Atmosphere message.
  script.text(envelope("ACCOUNTS", "",
                       R"({"currentAccount":{"id":10001,"accountCode":"DEMO-1","paperMoney":true,)"
                       R"("cashType":"MARGIN","currency":"USD"},)"
                       R"("availableAccounts":[{"id":10001,"accountCode":"DEMO-1","paperMoney":true},)"
                       R"({"id":"20002","accountCode":"LIVE-2","paperMoney":false}]})") +
              envelope("ACCOUNT_METRICS", "10001",
                       R"({"allMetrics":{"equity":25000.5,"availableFunds":12000.25,"openPl":-35.5}})"));
  script.text(envelope("POSITIONS", "10001",
                       R"([{"uid":"p-1","accountId":"10001","positionKey":{"instrumentId":"7",)"
                       R"("positionCode":"pc-1"},"quantity":100,"cost":18950.0}])"));
  // The order's quantity is negative (-50), and its times are epoch milliseconds.
  script.text(envelope("ORDERS", "10001",
                       R"([{"orderId":"o-1","orderCode":"OC-1","type":"LIMIT","status":"WORKING",)"
                       R"("quantity":-50,"limitPrice":21.5,"instruments":{"GME":{}},)"
                       R"("createdTime":1700000000000,"timeInForce":"DAY"}])"));
  // Four envelopes in one frame, the last carrying a locate offer for 300 of the 500 shares
  // requested.
  script.text(envelope("USER_SETTINGS", "", R"({"settings":{"theme":"dark"}})") +
              envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", "", R"({"defaultRoutes":{"10001":{"STOCK":"SMART"}}})") +
              envelope("SHORT_LOCATE_DESTINATIONS", "", R"({"destinationCodes":["LOC1","LOC2"]})") +
              envelope("SHORT_LOCATE_ORDER", "",
                       R"([{"orderId":42,"state":"LOCATE_OFFER_RECEIVED","symbol":"GME",)"
                       R"("requestedQuantity":500,"offerQuantity":300,"offerPrice":0.02,"totalPrice":6.0,)"
                       R"("provider":"LOC1","expiresIn":1700000090000,"createdTime":1700000000000}])"));
  return script;
}

// The two quote strings are built once so that the batched frame repeats them exactly.
FakePushScript standard_live_traffic() {
  const std::string quote_aapl =
      envelope("QUOTE", "", R"([{"symbol":"AAPL","bid":189.5,"ask":189.55,"markPrice":189.52,"date":1700000001000}])");
  const std::string quote_gme =
      envelope("QUOTE", "", R"([{"symbol":"GME","bid":21.4,"ask":21.45,"markPrice":21.43,"date":1700000001500}])");
  FakePushScript script;
  script.text(quote_aapl);
  script.text(quote_gme);
  script.text(envelope("TRADE", "", R"([{"symbol":"AAPL","last":189.53,"volume":1200,"time":1700000002000}])"));
  // atmosphere_message("X") gives "1|X", the Atmosphere heartbeat with nothing else in the frame.
  script.text(atmosphere_message("X"));
  script.text(quote_aapl + quote_gme);
  // Written as a control frame after the last text frame; the script ends without a close frame.
  script.ping("keepalive");
  return script;
}

// Close code 1008 with the reason "no session" is the only action, so no handshake frame is sent.
FakePushScript stale_session() {
  FakePushScript script;
  script.close(1008, "no session");
  return script;
}

// Registers `connector_path` for GET only. The query and cookie checks happen in the handler
// `fake.connector()` returns, not here.
void add_push_routes(FakeDxTrade& fake) { fake.route("GET", std::string(connector_path), fake.connector()); }

}  // namespace kestrune::fake_dxtrade
