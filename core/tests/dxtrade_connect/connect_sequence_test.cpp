/*
 * Successful connect sequences against the fake DXtrade server: staying on the current account
 * over one socket, switching to another account over a new socket, and connecting over TLS. Each
 * test checks the order of HTTP requests and push upgrades, and the frames the client sent on each
 * socket. It also checks the resulting AppState, the headers of later broker requests, and the
 * stderr lines that trace each step. Helpers below start the event stream on a chosen connection
 * and pick the connect-related log lines.
 */
#include <gtest/gtest.h>

#include <variant>

#include "connect_test_support.h"
#include "dxtrade/connect/dxtrade_connect.h"

namespace kestrune::dxtrade::connect::testing {
namespace {

using fake_dxtrade::FakePushScript;

// Starts the event stream and checks that it reads the given push connection: a quote sent
// there arrives as a price update. Then closes that connection so the reader ends.
void expect_stream_reads(broker::StreamStarter starter, fake_dxtrade::FakeDxTrade& fake, std::size_t connection) {
  // start consumes the starter, so each one can start only one stream.
  auto stream = std::move(starter).start();
  ASSERT_TRUE(stream) << stream.error().text();
  fake.push_connection(connection)->send(fake_dxtrade::standard_live_traffic());
  bool priced = false;
  // Polls in 100 ms steps for up to 30 s until a PriceUpdate arrives, so a slow machine does not
  // fail the test.
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       !priced && std::chrono::steady_clock::now() < deadline;) {
    auto event = stream->events.recv_for(100ms);
    priced = event && std::holds_alternative<broker::event::PriceUpdate>(*event);
  }
  EXPECT_TRUE(priced);
  // Closing with status 1000 ends the reader thread, which lets join return.
  fake.push_connection(connection)->send(FakePushScript().close(1000));
  stream->thread.join();
}

// The account query of a short-locate request, which goes to the broker's stored account.
std::string locate_account(broker::Broker& broker, const fake_dxtrade::FakeDxTrade& fake) {
  // The last issue request is the one just sent. An empty result means no request was made, and
  // the EXPECT above has already failed.
  EXPECT_TRUE(broker.request_short_locate("GME", 100, "LOC1"));
  const auto issued = fake.requests_to("/api/shortlocate/issue");
  if (issued.empty()) return {};
  const std::string& target = issued.back().target;
  const std::size_t start = target.find("accountId=");
  // Takes the text from "accountId=" up to the next '&', or to the end. For example,
  // "…?accountId=20002&x=1" gives "accountId=20002".
  return target.substr(start, target.find('&', start) - start);
}

// Keeps the "[connect]" lines, the persisted-session line and the close frame tagged with the
// account-switch reason, and drops all other diagnostics.
std::vector<std::string> connect_lines(StderrLines& lines) {
  std::vector<std::string> picked;
  for (const auto& line : lines.lines()) {
    if (line.starts_with("[connect]") || line.starts_with("[ws/diag] persisted") ||
        line.find("reason=account_switch") != std::string::npos) {
      picked.push_back(line);
    }
  }
  return picked;
}

// With no configured account, the target is the current account 10001, and the switch request is
// still sent. The handler sends three destinations on socket 0 while the switch is handled and
// sets a new session cookie, which the drain must pick up.
TEST_F(ConnectTest, WithoutConfiguredAccountConfirmsTheCurrentOneOnTheSameSocket) {
  // The server answers the switch with a push on the open socket, which the drain reads.
  fake.route("POST", "/api/accounts/switch", [this](const fake_dxtrade::FakeRequest&) {
    fake.push_connection(0)->send(
        FakePushScript().text(envelope("SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":["A","B","C"]})")));
    fake_dxtrade::FakeReply reply = fake_dxtrade::FakeReply::json("{}");
    reply.headers.emplace_back("Set-Cookie", std::string(fake_dxtrade::switched_session_cookie) + "; Path=/");
    return reply;
  });
  StderrLines lines;
  auto connected = dxtrade_connect(config(), store, settings());
  ASSERT_TRUE(connected) << connected.error().text();

  EXPECT_EQ(request_targets(), (std::vector<std::string>{"GET /", "POST /api/auth/login", connector_target(),
                                                         "POST /api/accounts/switch?accountId=10001"}));
  // Staying on the same account opens no second push connection.
  EXPECT_EQ(fake.push_connection(1, 100ms), nullptr);
  // The only client text on socket 0 saves the stock route SMART for 10001.
  EXPECT_EQ(client_texts(0, 1), (std::vector<std::string>{R"({"body":{"settings":{"DEFAULT_ORDER_ROUTE_10001 STOCK":)"
                                                          R"("SMART"}},"type":"SAVE_USER_SETTINGS"})"}));

  const state::AppState& state = connected->state;
  EXPECT_EQ(state.current_account_id(), "10001");
  // The drain's three destinations replace the two from the snapshot.
  EXPECT_EQ(state.short_locate_destinations, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(connected->broker->broker_name(), "dxtrade");

  // The broker's requests carry the session connect ended with.
  ASSERT_TRUE(connected->broker->subscribe_quotes({"AAPL"}));
  const auto subscribed = fake.requests_to("/api/instruments/subscribeInstrumentSymbols");
  ASSERT_EQ(subscribed.size(), 1u);
  EXPECT_EQ(subscribed[0].header("X-Atmosphere-tracking-id"), std::string(fake_dxtrade::push_tracking_id));
  EXPECT_EQ(subscribed[0].header("X-CSRF-Token"), fake.options().csrf_token);
  // Later requests use the JSESSIONID from the switch reply's Set-Cookie, not the one from login.
  EXPECT_EQ(subscribed[0].header("Cookie"), "DXTFID=fid-4e1a; JSESSIONID=session-switched-2");
  EXPECT_EQ(subscribed[0].header("Origin"), fake.base_url());
  EXPECT_EQ(locate_account(*connected->broker, fake), "accountId=10001");

  expect_stream_reads(std::move(connected->starter), fake, 0);
  // The log shows two destinations before the drain and three after it, with no socket
  // replacement.
  EXPECT_EQ(connect_lines(lines), (std::vector<std::string>{
                                      R"([connect] Account switch: target=10001, current=Some("10001"), )"
                                      "needs_new_ws=false",
                                      "[connect] Pre-drain short locate: 2 destinations, 1 requests",
                                      "[connect] Post-drain short locate: 3 destinations, 1 requests",
                                      "[connect] Final short locate: 3 destinations, 1 requests",
                                      R"([connect] Final cookie keys: ["DXTFID", "JSESSIONID"])",
                                      "[ws/diag] persisted session saved",
                                  }));
}

// The new account's snapshot has its own destination and a STOCK route of ARCA for 20002. That
// route is the one saved over the new socket.
TEST_F(ConnectTest, SwitchToAnotherAccountFollowsItWithANewSocket) {
  fake.push_script(fake_dxtrade::standard_snapshot());
  // The new account's snapshot brings destinations of its own but no locate requests.
  fake.push_script(account_snapshot(
      live_account, {envelope("SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":["LOC9"]})"),
                     envelope("ZIVO_DEFAULT_BROKERAGE_ROUTING", R"({"defaultRoutes":{"20002":{"STOCK":"ARCA"}}})")}));
  StderrLines lines;
  auto connected = dxtrade_connect(config("20002", true), store, settings());
  ASSERT_TRUE(connected) << connected.error().text();

  EXPECT_EQ(request_targets(),
            (std::vector<std::string>{"GET /", "POST /api/auth/login", connector_target(),
                                      "POST /api/accounts/switch?accountId=20002", connector_target()}));
  const auto upgrades = fake.requests_to(fake_dxtrade::connector_path);
  // The second upgrade already carries the switched session cookie.
  EXPECT_EQ(upgrades[1].header("Cookie"), "DXTFID=fid-4e1a; JSESSIONID=session-switched-2");

  // The old socket got a close without a status code and nothing else.
  const auto old_frames = fake.push_connection(0)->client_frames();
  ASSERT_EQ(old_frames.size(), 1u);
  EXPECT_EQ(old_frames[0].opcode, fake_dxtrade::ws_close);
  EXPECT_EQ(old_frames[0].payload, "");
  EXPECT_EQ(client_texts(1, 1), (std::vector<std::string>{R"({"body":{"settings":{"DEFAULT_ORDER_ROUTE_20002 STOCK":)"
                                                          R"("ARCA"}},"type":"SAVE_USER_SETTINGS"})"}));

  const state::AppState& state = connected->state;
  EXPECT_EQ(state.current_account_id(), "20002");
  // Destinations come from the new snapshot. Request "42" is carried over from the saved lists
  // because that snapshot had none.
  EXPECT_EQ(state.short_locate_destinations, (std::vector<std::string>{"LOC9"}));
  ASSERT_EQ(state.short_locate_requests.size(), 1u);
  EXPECT_EQ(state.short_locate_requests[0].id, "42");

  ASSERT_TRUE(connected->broker->subscribe_quotes({"AAPL"}));
  // Broker requests use the tracking id of the second socket, not the first one.
  EXPECT_EQ(fake.requests_to("/api/instruments/subscribeInstrumentSymbols").at(0).header("X-Atmosphere-tracking-id"),
            std::string(second_tracking_id));
  EXPECT_EQ(locate_account(*connected->broker, fake), "accountId=20002");

  expect_stream_reads(std::move(connected->starter), fake, 1);
  // The log records the lists being saved, the old socket being closed for the switch, and the new
  // handshake with one destination and no requests before the carry-over.
  EXPECT_EQ(connect_lines(lines), (std::vector<std::string>{
                                      R"([connect] Account switch: target=20002, current=Some("10001"), )"
                                      "needs_new_ws=true",
                                      "[connect] Pre-drain short locate: 2 destinations, 1 requests",
                                      "[connect] Post-drain short locate: 2 destinations, 1 requests",
                                      "[connect] Saved 2 destinations and 1 locates before new WS",
                                      "[wire/ws-tx] opcode=Close len=0 local_initiated reason=account_switch",
                                      "[connect] New WS handshake: 1 destinations, 0 requests",
                                      "[connect] Final short locate: 1 destinations, 1 requests",
                                      R"([connect] Final cookie keys: ["DXTFID", "JSESSIONID"])",
                                      "[ws/diag] persisted session saved",
                                  }));
}

// A fresh test CA issues the fake's server certificate, and the client is pointed at the CA file
// for both HTTP and the push socket. The short switch and route timings keep the run quick. With
// no configured account, the session stays on 10001.
TEST(TlsConnect, ConnectsOverHttpsAndWssWithTheTrustedCertificate) {
  const test_tls::CertificateAuthority authority;
  const test_tls::TemporaryFile ca_file(authority.certificate_pem());
  const auto certificate = authority.issue_server_certificate();
  fake_dxtrade::FakeDxTradeOptions options;
  options.tls = fake_dxtrade::FakeTls{certificate.certificate_pem, certificate.private_key_pem};
  fake_dxtrade::FakeDxTrade fake(options);
  config::MemoryCredentialBackend store;
  store.store_secret("kestrune", "username", options.username);
  store.store_secret("kestrune", "password", options.password);
  config::Config config;
  config.broker.base_url = fake.base_url();

  StderrLines lines;
  DxTradeConnectSettings settings;
  settings.http.ca_file = ca_file.path().string();
  settings.push = push_connection::testing::fast_settings(ca_file.path().string());
  settings.switch_settle = 1ms;
  settings.switch_drain = 100ms;
  settings.switch_drain_read_timeout = 20ms;
  settings.route_settle = 1ms;
  auto connected = dxtrade_connect(config, store, settings);
  ASSERT_TRUE(connected) << connected.error().text();
  EXPECT_EQ(connected->state.current_account_id(), "10001");
  EXPECT_TRUE(fake.base_url().starts_with("https://"));
}

}  // namespace
}  // namespace kestrune::dxtrade::connect::testing
