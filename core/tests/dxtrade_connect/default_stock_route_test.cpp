/*
 * Checks what connect does about the default stock order route of paper account 10001 once the
 * push snapshot is in. The helpers below build a routing envelope and a user-settings envelope,
 * and account_snapshot queues them on the fake's push connection after the accounts frame. Each
 * case runs establish_session against the shared fake, then compares the stock route it reports,
 * the chosen account and the text frames the client sent on that push connection. A second test
 * closes the push socket during the account switch and checks the PUT to the settings endpoint
 * instead, its headers, the escaped warning and the cookie jar. A third checks the base URL, CSRF
 * token and tracking id the established session keeps.
 */
#include <gtest/gtest.h>

#include <set>

#include "connect_test_support.h"
#include "dxtrade/connect/dxtrade_session_setup.h"

namespace kestrune::dxtrade::connect::testing {
namespace {

using fake_dxtrade::FakePushScript;
using fake_dxtrade::FakeReply;

// The routes are keyed by account id, each mapping instrument types to a route, so only the
// "10001" entry matters for the paper account.
std::string routes(std::string_view routes_json) {
  return envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":)" + std::string(routes_json) + "}");
}

// A snapshot holding the key DEFAULT_ORDER_ROUTE_10001 STOCK, whatever its value, is what stops
// connect from saving a route.
std::string settings_holding(std::string_view settings_json) {
  return envelope("USER_SETTINGS", R"({"settings":)" + std::string(settings_json) + "}");
}

// The exact text frame expected from the client, body before type, always for account 10001.
std::string saved_route_message(std::string_view route) {
  return R"({"body":{"settings":{"DEFAULT_ORDER_ROUTE_10001 STOCK":")" + std::string(route) +
         R"("}},"type":"SAVE_USER_SETTINGS"})";
}

// The last two cases also show that a saved setting neither sends anything nor changes the
// reported route, which still comes from the routing envelope or is absent.
TEST_F(ConnectTest, StockRouteIsSavedOnlyWhenTheUserSettingsLackIt) {
  struct Case {
    std::string name;
    std::vector<std::string> snapshot;
    std::vector<std::string> sent;
    std::optional<std::string> stock_route;
  };
  // The second case has routes for 10001 but no STOCK entry, so both the frame sent and the route
  // reported use SMART.
  const std::vector<Case> cases = {
      {"route of the account is saved",
       {routes(R"({"10001":{"STOCK":"ARCA"}})")},
       {saved_route_message("ARCA")},
       "ARCA"},
      {"no route falls back to SMART",
       {routes(R"({"10001":{"OPTION":"CBOE"}})")},
       {saved_route_message("SMART")},
       "SMART"},
      {"a saved setting sends nothing",
       {routes(R"({"10001":{"STOCK":"ARCA"}})"), settings_holding(R"({"DEFAULT_ORDER_ROUTE_10001 STOCK":"X"})")},
       {},
       "ARCA"},
      {"a saved setting without a route",
       {settings_holding(R"({"DEFAULT_ORDER_ROUTE_10001 STOCK":"X"})")},
       {},
       std::nullopt},
  };
  // Each establish_session opens a push connection of its own on the same fake, so case i's frames
  // are read from connection i.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    fake.push_script(account_snapshot(paper_account, c.snapshot));
    StderrLines lines;
    // config() names no account and leaves live trading off, so connect stays on the snapshot's
    // current account, the paper one.
    auto established = establish_session(config(), store, settings());
    ASSERT_TRUE(established) << established.error().text();
    EXPECT_EQ(established->stock_route, c.stock_route);
    EXPECT_EQ(established->account_id, "10001");
    // The expected count of frames is also how many frames client_texts waits for before it reads.
    EXPECT_EQ(client_texts(i, c.sent.size()), c.sent);
  }
}

TEST_F(ConnectTest, StockRouteGoesByPutWhenThePushSocketIsGone) {
  // The server closes the push socket while connect drains it, so the route message cannot
  // be sent; the settings endpoint refuses, which connect only reports, its text escaped.
  fake.route("POST", "/api/accounts/switch", [this](const fake_dxtrade::FakeRequest&) {
    // The close is queued on connection 0 before the switch reply returns, so the socket is gone
    // while connect drains after the switch.
    fake.push_connection(0)->send(FakePushScript().close(1001, "going away"));
    return FakeReply::json("{}");
  });
  // The refusal carries a cookie and a body with a newline, a line shaped like a push log line and
  // an ESC clear-screen sequence; the checks below cover each.
  fake.reply("PUT", "/api/users/settings",
             FakeReply{500,
                       {{"Content-Type", "application/json"}, {"Set-Cookie", "EXTRA=1"}},
                       "{\"error\":\"nope\"}\n[ws] ORDER REJECTED: symbol=X reason=forged\x1b[2J"});
  StderrLines lines;
  auto established = establish_session(config(), store, settings());
  ASSERT_TRUE(established) << established.error().text();
  EXPECT_EQ(established->stock_route, "SMART");

  const auto puts = fake.requests_to("/api/users/settings");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].method, "PUT");
  // No routing envelope is in the default snapshot, so the body carries the SMART fallback.
  EXPECT_EQ(puts[0].body, R"({"settings":{"DEFAULT_ORDER_ROUTE_10001 STOCK":"SMART"}})");
  // Besides the HTTP client's own headers, exactly these three.
  const std::set<std::string> client_headers = {"Host", "User-Agent", "Accept", "Accept-Encoding", "Content-Length"};
  fake_dxtrade::FakeHeaders own_headers;
  for (const auto& header : puts[0].headers) {
    if (!client_headers.contains(header.first)) own_headers.push_back(header);
  }
  // The cookie header holds the two login cookies; the CSRF token comes from the fake's login
  // options.
  EXPECT_EQ(own_headers, (fake_dxtrade::FakeHeaders{{"Content-Type", "application/json; charset=UTF-8"},
                                                    {"X-CSRF-Token", fake.options().csrf_token},
                                                    {"Cookie", "DXTFID=fid-4e1a; JSESSIONID=session-login-1"}}));
  EXPECT_EQ(lines.starting("[connect] WARNING"),
            (std::vector<std::string>{
                R"([connect] WARNING: userSettings REST 500 {"error":"nope"}\n[ws] ORDER REJECTED: symbol=X )"
                R"(reason=forged\u{1b}[2J)"}));
  // Since the newline is escaped, no stderr line starts with the injected text.
  EXPECT_TRUE(lines.starting("[ws] ORDER REJECTED").empty());
  // The settings PUT shows up once in each of the wire logs.
  EXPECT_EQ(lines.starting("[wire/http-tx] method=PUT").size(), 1u);
  EXPECT_EQ(lines.starting("[wire/http-rx] status=500").size(), 1u);
  // The reply's cookies are not taken into the session.
  const auto names = established->session.cookie_jar->with_cookies([](const CookieMap& cookies) {
    std::vector<std::string> result;
    for (const auto& [name, value] : cookies) result.push_back(name);
    return result;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"DXTFID", "JSESSIONID"}));
}

TEST_F(ConnectTest, EstablishedSessionKeepsTheTrimmedBaseUrlAndTheSocketsTrackingId) {
  auto established = establish_session(config(), store, settings());
  ASSERT_TRUE(established) << established.error().text();
  // config() appended "//" to this URL, so equality shows it was trimmed.
  EXPECT_EQ(established->session.base_url, fake.base_url());
  EXPECT_EQ(established->session.csrf_token, fake.options().csrf_token);
  // No script was queued, so the id comes from the fake's default handshake rather than
  // second_tracking_id.
  EXPECT_EQ(established->session.tracking_id, fake_dxtrade::push_tracking_id);
  for (const auto& request : fake.requests()) EXPECT_FALSE(request.target.starts_with("//")) << request.target;
}

}  // namespace
}  // namespace kestrune::dxtrade::connect::testing
