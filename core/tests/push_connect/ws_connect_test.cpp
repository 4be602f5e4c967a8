// Opening the push channel against the fake connector: the request as the server saw it,
// the wire lines, the snapshot drained into a state, and how the drain ends.
#include "dxtrade/push_connection/ws_connect.h"

#include <gtest/gtest.h>

#include <regex>

#include "dxtrade/push_connection/connector_request.h"
#include "dxtrade/push_connection/logged_io.h"
#include "push_test_support.h"

namespace kestrune::dxtrade::push_connection {
namespace {

using namespace std::chrono_literals;
using fake_dxtrade::atmosphere_handshake;
using fake_dxtrade::atmosphere_message;
using fake_dxtrade::FakePushScript;
using testing::fast_settings;
using testing::session_cookies;
using testing::StderrLines;
using testing::tls_options;

// The account list. Its arrival ends the first phase of the snapshot drain, as the tracking-id and
// drain tests below show.
const std::string accounts_frame =
    atmosphere_message(R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":"A1","paperMoney":true},)"
                       R"("availableAccounts":[{"id":"A1"}]}})");

// Builds an id in the 8-4-4-4-12 layout from one repeated character. For example, 'a' gives
// "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa", so each case can tell which phase's id was kept.
std::string tracking_id(char digit) {
  return std::string(8, digit) + "-" + std::string(4, digit) + "-" + std::string(4, digit) + "-" +
         std::string(4, digit) + "-" + std::string(12, digit);
}

TEST(ConnectorRequest, UrlHostAndOriginFromTheBaseUrl) {
  struct Case {
    const char* base;
    const char* url_start;
    const char* host;
  };
  const Case cases[] = {
      {"https://trade.example.com", "wss://trade.example.com/client/connector?", "trade.example.com"},
      {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/client/connector?", "127.0.0.1:8080"},
      {"https://trade.example.com:8443/platform/dx", "wss://trade.example.com:8443/platform/dx/client/connector?",
       "trade.example.com:8443"},
      {"trade.example.com/dx", "trade.example.com/dx/client/connector?", "trade.example.com"},
  };
  for (const auto& [base, url_start, host] : cases) {
    const std::string url = connector_url(base);
    EXPECT_TRUE(url.starts_with(url_start)) << url;
    // The query is the same for every base.
    EXPECT_TRUE(url.ends_with(
        "?X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript&X-Atmosphere-Transport=websocket"
        "&X-Atmosphere-TrackMessageSize=true&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
        "&sessionState=dx-new&guest-mode=false"))
        << url;
    EXPECT_EQ(connector_host(base), host) << base;
    const HeaderList headers = connector_headers(base, "c=1");
    // Index 2 is the Origin header, which carries the base URL unchanged.
    EXPECT_EQ(headers.at(2), (HttpHeader{"Origin", base}));
  }
}

class Handshake : public ::testing::TestWithParam<bool> {};
// Runs the test twice, naming the instances Tls and Plain after the bool.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, Handshake, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Tls" : "Plain"; });

TEST_P(Handshake, AsTheServerSawItAndAsTheLinesShowIt) {
  test_tls::CertificateAuthority authority;
  // The CA file is passed in both runs; the Plain fake simply does not use TLS.
  const test_tls::TemporaryFile ca_file(authority.certificate_pem());
  fake_dxtrade::FakeDxTrade fake(GetParam() ? tls_options(authority) : fake_dxtrade::FakeDxTradeOptions{});
  // Two connects need two scripts, so the keys of two separate upgrades can be compared.
  fake.push_script(FakePushScript().text(accounts_frame));
  fake.push_script(FakePushScript().text(accounts_frame));

  StderrLines stderr_lines;
  ASSERT_TRUE(ws_connect(fake.base_url(), session_cookies(), fast_settings(ca_file.path())));
  ASSERT_TRUE(ws_connect(fake.base_url(), session_cookies(), fast_settings(ca_file.path())));

  const auto requests = fake.requests_to("/client/connector");
  ASSERT_EQ(requests.size(), 2u);
  const auto& request = requests[0];
  EXPECT_EQ(request.target, "/client/connector?" + std::string(fake_dxtrade::connector_query));
  const std::string host = "127.0.0.1:" + std::to_string(fake.port());
  const std::string key = request.header("Sec-WebSocket-Key").value_or("");
  const fake_dxtrade::FakeHeaders expected = {
      {"Host", host},           {"Cookie", session_cookies()},   {"Origin", fake.base_url()}, {"Connection", "Upgrade"},
      {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"}, {"Sec-WebSocket-Key", key},
  };
  EXPECT_EQ(request.headers, expected);
  // A 16-byte value in base64 is 24 characters ending in "==". The last data character carries
  // only two data bits followed by four zero bits, so it can only be A, Q, g or w.
  EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9+/]{21}[AQgw]=="))) << key << " is not 16 bytes in base64";
  // Each connect draws a new key.
  EXPECT_NE(requests[1].header("Sec-WebSocket-Key"), key);

  const auto sent = stderr_lines.starting("[wire/ws-handshake-tx]");
  ASSERT_EQ(sent.size(), 2u);
  // Header names are written in lowercase and the cookie value is masked as "***".
  EXPECT_EQ(sent[0], "[wire/ws-handshake-tx] url=" + connector_url(fake.base_url()) + " headers=[host=\"" + host +
                         "\", cookie=\"***\", origin=\"" + fake.base_url() +
                         "\", connection=\"Upgrade\", upgrade=\"websocket\", sec-websocket-version=\"13\", "
                         "sec-websocket-key=\"" +
                         key + "\"]");
  const auto answered = stderr_lines.starting("[wire/ws-handshake]");
  ASSERT_EQ(answered.size(), 2u);
  // Only the start is fixed, since the accept value depends on the random key.
  EXPECT_TRUE(answered[0].starts_with(
      "[wire/ws-handshake] status=101 headers=[upgrade=\"websocket\", connection=\"Upgrade\", sec-websocket-accept=\""))
      << answered[0];
}

class PushConnect : public ::testing::Test {
 protected:
  // Queues the script and then connects, so each call gets the next push connection on the fake.
  broker::Result<PushConnection> connect(const FakePushScript& script, const PushSettings& settings = fast_settings()) {
    fake.push_script(script);
    return ws_connect(fake.base_url(), session_cookies(), settings);
  }

  fake_dxtrade::FakeDxTrade fake;
};

TEST_F(PushConnect, TheStandardSnapshotFillsAFreshState) {
  StderrLines stderr_lines;
  auto connection = connect(fake_dxtrade::standard_snapshot());
  ASSERT_TRUE(connection) << connection.error().text();
  const state::AppState& state = connection->state;

  EXPECT_EQ(connection->tracking_id, fake_dxtrade::push_tracking_id);
  EXPECT_TRUE(state.connected);
  EXPECT_EQ(state.status, "Connected");
  EXPECT_EQ(state.current_account_id(), "10001");
  EXPECT_EQ(state.accounts.size(), 2u);
  ASSERT_TRUE(state.metrics);
  EXPECT_EQ(state.metrics->equity, 25000.5);
  EXPECT_EQ(state.instruments.size(), 2u);
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].symbol, "AAPL");  // from its instrument, which came first
  ASSERT_EQ(state.orders.size(), 1u);
  EXPECT_EQ(state.orders[0].side, "SELL");
  EXPECT_EQ(state.orders[0].instrument, "GME");
  EXPECT_EQ(state.user_settings, (broker::TextMap{{"theme", "dark"}}));
  EXPECT_EQ(state.default_routes.at("10001").at("STOCK"), "SMART");
  EXPECT_EQ(state.short_locate_destinations, (std::vector<std::string>{"LOC1", "LOC2"}));
  ASSERT_EQ(state.short_locate_requests.size(), 1u);
  EXPECT_EQ(state.short_locate_requests[0].status, model::ShortLocateStatus::Quoted);

  // One ws-rx line per frame read, all six of the snapshot's.
  EXPECT_EQ(stderr_lines.starting("[wire/ws-rx] opcode=Text").size(), 6u);
}

TEST_F(PushConnect, TheTrackingIdOfEachPhase) {
  struct Case {
    const char* name;
    FakePushScript script;
    std::string expected;
  };
  // Case one: a and b arrive in the first phase and b replaces a; after the account list, c is
  // ignored because an id is already held. Case two: the second phase keeps c and ignores d. Case
  // three: with no handshake frame, the id stays empty.
  const Case cases[] = {
      {"a newer id in the first phase replaces the first",
       FakePushScript()
           .text(atmosphere_handshake(tracking_id('a')))
           .text(atmosphere_handshake(tracking_id('b')))
           .text(accounts_frame)
           .text(atmosphere_handshake(tracking_id('c'))),
       tracking_id('b')},
      {"the second phase takes its first id only when none is held",
       FakePushScript()
           .text(accounts_frame)
           .text(atmosphere_handshake(tracking_id('c')))
           .text(atmosphere_handshake(tracking_id('d'))),
       tracking_id('c')},
      {"no id at all", FakePushScript().text(accounts_frame), ""},
  };
  for (const auto& [name, script, expected] : cases) {
    // Captures stderr only to keep each case's lines out of the test output.
    StderrLines quiet;
    const auto connection = connect(script);
    ASSERT_TRUE(connection) << name << ": " << connection.error().text();
    EXPECT_EQ(connection->tracking_id, expected) << name;
  }
}

TEST_F(PushConnect, ACloseBeforeTheAccountListIsAStaleSession) {
  StderrLines quiet;
  // The handshake frame arrives and then a close, with no account list in between; that close is
  // what makes the error "stale session".
  const auto closed = connect(FakePushScript().text(atmosphere_handshake()).close(1000, "bye"));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(),
            broker::BrokerError::websocket("server closed connection during handshake (stale session)"));

  // The fake closes a connection without a session cookie the same way.
  const auto no_session = ws_connect(fake.base_url(), "", fast_settings());
  ASSERT_FALSE(no_session);
  EXPECT_EQ(no_session.error().text(), "WebSocket error: server closed connection during handshake (stale session)");
}

// A channel that dies before the account list fails the connect with the client's error,
// where "Connected" over a closed socket would let orders go out without an account.
TEST_F(PushConnect, AReadErrorBeforeTheAccountListFailsTheConnect) {
  struct Case {
    const char* name;
    FakePushScript script;
    const char* error;
  };
  // Each failure arrives after the handshake frame and before any account list. The reset and the
  // end of stream come after a pause, so the upgrade's answer can be read first.
  const Case cases[] = {
      {"invalid UTF-8",
       FakePushScript()
           .text(atmosphere_handshake())
           .raw(fake_dxtrade::ws_server_frame(fake_dxtrade::ws_text, "3|a\xff\xfe")),
       "WebSocket error: The WebSocket frame payload was not valid utf8"},
      {"a reset", FakePushScript().text(atmosphere_handshake()).pause(200ms).reset(),
       "WebSocket error: Connection reset by peer"},
      {"an end without a close", FakePushScript().text(atmosphere_handshake()).pause(200ms).finish(),
       "WebSocket error: End of file"},
  };
  for (const auto& [name, script, error] : cases) {
    StderrLines quiet;
    const auto connection = connect(script);
    ASSERT_FALSE(connection) << name;
    EXPECT_EQ(connection.error().text(), error) << name;
  }
}

// After the account list, a close or a reset only ends the drain: the connect succeeds and the
// state reads Connected.
TEST_F(PushConnect, WhatEndsTheDrainWithoutFailingTheConnect) {
  struct Case {
    const char* name;
    FakePushScript script;
  };
  // The resets wait a moment, or they could destroy the upgrade's answer before it is read.
  const Case cases[] = {
      {"a close after the account list", FakePushScript().text(accounts_frame).close_without_code()},
      {"a reset in the second phase", FakePushScript().text(accounts_frame).pause(100ms).reset()},
  };
  for (const auto& [name, script] : cases) {
    StderrLines quiet;
    const auto connection = connect(script);
    ASSERT_TRUE(connection) << name << ": " << connection.error().text();
    EXPECT_TRUE(connection->state.connected) << name;
    EXPECT_EQ(connection->state.status, "Connected") << name;
  }
}

TEST_F(PushConnect, WithoutAnAccountListTheFirstPhaseRunsOutAndLaterFramesWaitInTheSocket) {
  PushSettings settings = fast_settings();
  // The first phase lasts 150 ms, while the script waits 400 ms before sending the account list,
  // so the phase runs out with no account.
  settings.snapshot_first_phase = 150ms;
  const std::string later = atmosphere_message(R"({"type":"SOMETHING_LATER","body":{}})");

  StderrLines stderr_lines;
  auto connection =
      connect(FakePushScript().text(atmosphere_handshake()).pause(400ms).text(accounts_frame).text(later), settings);
  ASSERT_TRUE(connection) << connection.error().text();
  EXPECT_FALSE(connection->state.current_account);
  // The tracking id from the handshake frame read before the deadline is still kept.
  EXPECT_EQ(connection->tracking_id, fake_dxtrade::push_tracking_id);
  EXPECT_EQ(connection->state.status, "Connected");
  // The socket is left with the snapshot read timeout, so whatever reads it next must set its own
  // timeout.
  EXPECT_EQ(connection->socket.read_timeout(), settings.snapshot_read_timeout);

  // Nothing after the deadline was read: both frames are still there, in order.
  set_ws_read_timeout(connection->socket, 2s);
  const auto first = ws_read_logged(connection->socket);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->data, accounts_frame);
  const auto second = ws_read_logged(connection->socket);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->data, later);
}

TEST_F(PushConnect, PingsInTheDrainAreAnsweredByTheClientAlone) {
  StderrLines stderr_lines;
  // One ping before the account list and one after it, so both drain phases are covered.
  const auto connection = connect(FakePushScript().ping("d-1").text(accounts_frame).ping("d-2"));
  ASSERT_TRUE(connection) << connection.error().text();

  const auto server = fake.push_connection(0);
  // The pongs carry the pings' payloads, in order.
  ASSERT_TRUE(server->wait_for_client_frames(2, 5s));
  const auto frames = server->client_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].opcode, fake_dxtrade::ws_pong);
  EXPECT_EQ(frames[0].payload, "d-1");
  EXPECT_EQ(frames[1].payload, "d-2");
  EXPECT_EQ(stderr_lines.starting("[wire/ws-rx] opcode=Ping").size(), 2u);
  // The pongs are sent without any ws-tx line, so the only lines are the two received pings.
  EXPECT_TRUE(stderr_lines.starting("[wire/ws-tx]").empty());
}

TEST_F(PushConnect, RequestsThatCannotBeBuiltFailBeforeAnyIo) {
  struct Case {
    std::string base;
    std::string cookies;
    std::string error;
  };
  const Case cases[] = {
      {"127.0.0.1:" + std::to_string(fake.port()), session_cookies(),
       "Failed to build WS request: invalid URL: the URL has no scheme"},
      {fake.base_url(), "JSESSIONID=x\r\nX-Injected: 1", "Failed to build WS request: invalid value for header Cookie"},
  };
  StderrLines stderr_lines;
  for (const auto& [base, cookies, error] : cases) {
    const auto refused = ws_connect(base, cookies, fast_settings());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), broker::BrokerError::websocket(error));
  }
  // No request reached the fake and nothing was written to stderr, so the failure happened before
  // any connect or log line.
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(stderr_lines.lines().empty());
}

TEST_F(PushConnect, ARefusedUpgradeWritesNoHandshakeLine) {
  // The fake answers the upgrade with 403, so the handshake request line is written but no answer
  // line follows.
  fake.reply("GET", "/client/connector", {403, {{"Content-Type", "text/plain"}}, "stale", {}});
  StderrLines stderr_lines;
  const auto refused = ws_connect(fake.base_url(), session_cookies(), fast_settings());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "WebSocket error: handshake refused with HTTP status 403 Forbidden");
  EXPECT_EQ(stderr_lines.starting("[wire/ws-handshake-tx]").size(), 1u);
  EXPECT_TRUE(stderr_lines.starting("[wire/ws-handshake]").empty());
}

}  // namespace
}  // namespace kestrune::dxtrade::push_connection
