// The WebSocket client over real sockets to the fake connector: whole messages across read
// timeouts, pings answered once, the ways a connection ends, TLS trust, and redirects.
#include "dxtrade/websocket/ws_socket.h"

#include <gtest/gtest.h>

#include <optional>

#include "dxtrade/push_connection/connector_request.h"
#include "push_test_support.h"

namespace kestrune::dxtrade::websocket {
namespace {

using namespace std::chrono_literals;
using fake_dxtrade::FakeClientFrame;
using fake_dxtrade::FakePushConnection;
using fake_dxtrade::FakePushScript;
using fake_dxtrade::FakeReply;
using fake_dxtrade::ws_server_frame;
using push_connection::connector_headers;
using push_connection::connector_url;
using push_connection::testing::fast_settings;
using push_connection::testing::session_cookies;
using push_connection::testing::tls_options;

// Builds the connector request with the session cookies, swapping the "/client/connector" segment
// for `path`. Anything after that segment in the URL stays, so the same headers can be aimed at a
// redirect route. A build failure throws, ending the test at setup.
WsRequest connector_request(const std::string& base_url, std::string path = "/client/connector") {
  std::string url = connector_url(base_url);
  url.replace(url.find("/client/connector"), std::string("/client/connector").size(), path);
  auto request = WsRequest::build(url, connector_headers(base_url, session_cookies()));
  if (!request) throw std::runtime_error(request.error());
  return std::move(*request);
}

// The client's frames once `count` have arrived.
std::vector<FakeClientFrame> frames_after(const FakePushConnection& server, std::size_t count) {
  // Waits up to 5 s. On a timeout it records a failure but still returns whatever arrived, so
  // callers then see a short vector instead of hanging.
  EXPECT_TRUE(server.wait_for_client_frames(count, 5s)) << "the server got fewer than " << count << " frames";
  return server.client_frames();
}

// A socket to the fake's connector, plain or over TLS, playing one script.
class Connected : public ::testing::TestWithParam<bool> {
 protected:
  // Members are built in declaration order, so m_authority exists before m_fake and m_ca_file use
  // it. With the parameter true, the fake serves TLS with that authority's certificate, and
  // m_ca_file holds the certificate the client will trust.
  Connected()
      : m_fake(GetParam() ? tls_options(m_authority) : fake_dxtrade::FakeDxTradeOptions{}),
        m_ca_file(m_authority.certificate_pem()) {}

  // Each call opens a new connection, which replaces the one before.
  WsSocket& open(const FakePushScript& script) {
    m_fake.push_script(script);
    WsClientSettings settings = fast_settings(m_ca_file.path().string()).client;
    // A 20 ms read timeout is far shorter than the 150 ms pauses the scripts use, so reads time
    // out while a message is still arriving.
    settings.read_timeout = 20ms;
    auto opened = WsSocket::connect(connector_request(m_fake.base_url()), settings);
    if (!opened) throw std::runtime_error(opened.error().text());
    // The script is pushed before connecting. push_connection(m_opened) then takes the fake's side
    // of the n-th connection, counted from zero.
    m_server = m_fake.push_connection(m_opened++);
    // emplace destroys any earlier socket before the new one takes its place.
    return m_socket.emplace(std::move(opened->socket));
  }

  FakePushConnection& server() { return *m_server; }

  // Drops the socket, as its owner does after closing it.
  void drop_socket() { m_socket.reset(); }

  // Reads past timeouts until a message or another error comes; counts the timeouts.
  std::expected<SocketMessage, WsError> read_through_timeouts(int* timeouts = nullptr) {
    // 500 attempts bound the loop; at the 20 ms read timeout that is roughly ten seconds of
    // timeouts before it gives up with its own timed_out error.
    for (int attempt = 0; attempt < 500; ++attempt) {
      auto message = m_socket->read();
      // A message or any error other than a timeout returns at once. Only timeouts are retried and
      // counted.
      if (message || !message.error().is_timeout()) return message;
      if (timeouts) ++*timeouts;
    }
    return std::unexpected(WsError::timed_out("nothing arrived"));
  }

 private:
  test_tls::CertificateAuthority m_authority;
  fake_dxtrade::FakeDxTrade m_fake;
  test_tls::TemporaryFile m_ca_file;
  std::size_t m_opened = 0;
  std::shared_ptr<FakePushConnection> m_server;
  // Optional so that open can replace the socket and drop_socket can destroy it while the fake
  // lives on.
  std::optional<WsSocket> m_socket;
};

// Names the instances Plain and Tls after the bool parameter.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, Connected, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Tls" : "Plain"; });

TEST_P(Connected, MessagesSplitAcrossWritesArriveWholeAfterTimeouts) {
  const std::string long_text(300, 'q');  // a 16-bit length, so the header itself can be split
  FakePushScript script;
  // Each message is written in pieces separated by 150 ms pauses, so every message needs reads
  // that time out before it is whole.
  script.split_text("first message", 1, 150ms).split_text(long_text, 3, 150ms).split_text("third", 4, 150ms);
  open(script);

  for (const std::string& expected : {std::string("first message"), long_text, std::string("third")}) {
    int timeouts = 0;
    const auto message = read_through_timeouts(&timeouts);
    ASSERT_TRUE(message) << message.error().text();
    EXPECT_EQ(message->opcode, WsOpcode::Text);
    EXPECT_EQ(message->data, expected);
    EXPECT_GT(timeouts, 0) << "the pause should have outlasted a read";
  }
}

TEST_P(Connected, APingBetweenFragmentsComesFirstAndIsAnsweredOnce) {
  FakePushScript script;
  // A non-final text fragment "Hel", then a ping, then the final continuation "lo". The ping is
  // delivered first, and the two fragments are joined into "Hello".
  script.raw(ws_server_frame(fake_dxtrade::ws_text, "Hel", false))
      .raw(ws_server_frame(fake_dxtrade::ws_ping, "p-1"))
      .raw(ws_server_frame(fake_dxtrade::ws_continuation, "lo", true));
  WsSocket& socket = open(script);

  const auto ping = read_through_timeouts();
  ASSERT_TRUE(ping) << ping.error().text();
  EXPECT_EQ(ping->opcode, WsOpcode::Ping);
  EXPECT_EQ(ping->data, "p-1");
  const auto text = read_through_timeouts();
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(text->data, "Hello");

  // The reader's own pong for that ping puts nothing more on the wire, while a pong that
  // answers no ping goes out; the text after them shows that nothing is still on its way.
  ASSERT_TRUE(socket.send(SocketMessage::pong("p-1")));
  ASSERT_TRUE(socket.send(SocketMessage::pong("unasked")));
  ASSERT_TRUE(socket.send(SocketMessage::text("after")));
  // The first of the three frames is the pong for "p-1", sent once. The test's own pong for it
  // adds no frame, which the text right after the unasked pong shows.
  const auto frames = frames_after(server(), 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].opcode, fake_dxtrade::ws_pong);
  EXPECT_EQ(frames[0].payload, "p-1");
  // Frames from the client must be masked.
  EXPECT_TRUE(frames[0].masked);
  EXPECT_EQ(frames[1].opcode, fake_dxtrade::ws_pong);
  EXPECT_EQ(frames[1].payload, "unasked");
  EXPECT_EQ(frames[2].opcode, fake_dxtrade::ws_text);
  EXPECT_EQ(frames[2].payload, "after");
}

TEST_P(Connected, APeerCloseIsReadThenTheSocketReportsItClosed) {
  struct Case {
    FakePushScript script;
    std::optional<WsCloseFrame> expected;
  };
  // A normal close with an empty reason, an application code whose reason holds quotes, and a
  // close with no code, which yields no close_frame.
  const Case cases[] = {
      {FakePushScript().close(1000, ""), WsCloseFrame{1000, ""}},
      {FakePushScript().close(4001, "say \"bye\""), WsCloseFrame{4001, "say \"bye\""}},
      {FakePushScript().close_without_code(), std::nullopt},
  };
  for (const auto& [script, expected] : cases) {
    WsSocket& socket = open(script);
    const auto close = read_through_timeouts();
    ASSERT_TRUE(close) << close.error().text();
    EXPECT_EQ(close->opcode, WsOpcode::Close);
    ASSERT_EQ(close->close_frame.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(close->close_frame->code, expected->code);
      EXPECT_EQ(close->close_frame->reason, expected->reason);
    }
    // After the close message, one read reports ConnectionClosed. Every later read, and any send,
    // reports AlreadyClosed.
    EXPECT_EQ(socket.read().error().kind(), WsErrorKind::ConnectionClosed);
    EXPECT_EQ(socket.read().error().kind(), WsErrorKind::AlreadyClosed);
    EXPECT_EQ(socket.send(SocketMessage::text("late")).error().kind(), WsErrorKind::AlreadyClosed);
    // The client answered the close by itself.
    const auto frames = frames_after(server(), 1);
    EXPECT_EQ(frames.at(0).opcode, fake_dxtrade::ws_close);
  }
}

TEST_P(Connected, TransportFailuresTellTheirKind) {
  struct Case {
    const char* name;
    FakePushScript script;
    WsErrorKind kind;
    IoKind io_kind;
  };
  // A reset is expected as Io with ConnectionReset, and a stream ending without a close as Io with
  // UnexpectedEof. A text ending in an incomplete UTF-8 sequence is expected as Utf8; its io_kind
  // is never checked.
  const Case cases[] = {
      {"reset", FakePushScript().reset(), WsErrorKind::Io, IoKind::ConnectionReset},
      {"end without a close", FakePushScript().finish(), WsErrorKind::Io, IoKind::UnexpectedEof},
      {"text that is not UTF-8", FakePushScript().text("caf\xC3"), WsErrorKind::Utf8, IoKind::Other},
  };
  for (const auto& [name, script, kind, io_kind] : cases) {
    SCOPED_TRACE(name);
    WsSocket& socket = open(FakePushScript());
    server().send(script);  // only once the handshake is done: a reset would lose its answer
    const auto failed = read_through_timeouts();
    ASSERT_FALSE(failed);
    // Over TLS, a protocol failure ends in a closing handshake whose own TLS error Beast
    // reports instead; the connection is over either way.
    if (kind == WsErrorKind::Io || !GetParam()) {
      EXPECT_EQ(failed.error().kind(), kind) << failed.error().text();
    }
    if (kind == WsErrorKind::Io) {
      EXPECT_EQ(failed.error().io_kind(), io_kind) << failed.error().text();
    }
    // Whatever the failure, the socket then counts as closed.
    EXPECT_EQ(socket.read().error().kind(), WsErrorKind::AlreadyClosed);
  }
}

TEST_P(Connected, CloseSendsAnEmptyCloseFrameAndReleasesTheConnection) {
  WsSocket& socket = open(FakePushScript());
  // close sends an empty close frame. The server then sees the connection end within 5 s, and
  // later reads report AlreadyClosed.
  socket.close();
  const auto frames = frames_after(server(), 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, fake_dxtrade::ws_close);
  EXPECT_EQ(frames[0].payload, "");
  EXPECT_TRUE(frames[0].masked);
  EXPECT_TRUE(server().wait_until_closed(5s));
  EXPECT_EQ(socket.read().error().kind(), WsErrorKind::AlreadyClosed);
}

// A server that never answers our close holds up the closing side for one close time limit
// in all: the close, the release of the connection and the socket's end share it.
TEST_P(Connected, CloseToAStalledServerWaitsOneLimitInAll) {
  // The server stays silent for 3 s after the handshake, so the pending read only times out.
  WsSocket& socket = open(FakePushScript().pause(3s));
  ASSERT_TRUE(socket.read().error().is_timeout());  // a read stays pending, as in the reader thread
  const auto start = std::chrono::steady_clock::now();
  socket.close();
  drop_socket();
  // The time spans both close() and the socket's destruction in drop_socket.
  const auto waited = std::chrono::steady_clock::now() - start;
  const auto limit = fast_settings().client.close_timeout;
  EXPECT_GE(waited, limit);
  // A second limit waited out would make two at the least; a busy machine has all of the
  // second to end the first.
  EXPECT_LT(waited, 2 * limit) << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
}

TEST_P(Connected, ATextGoesOutWhileAMessageIsHalfRead) {
  const std::string frame = ws_server_frame(fake_dxtrade::ws_text, "a message in two writes");
  // Only the first 10 bytes of the frame arrive, so the read times out with a message half read.
  WsSocket& socket = open(FakePushScript().raw(frame.substr(0, 10)));
  EXPECT_TRUE(socket.read().error().is_timeout());

  // A send must go out while the reader holds part of a frame. The server receives it before the
  // rest of that frame is even sent.
  ASSERT_TRUE(socket.send(SocketMessage::text(R"({"type":"SAVE_USER_SETTINGS"})")));
  EXPECT_EQ(frames_after(server(), 1).at(0).payload, R"({"type":"SAVE_USER_SETTINGS"})");

  // The remaining bytes complete the same frame, which then reads whole.
  server().send(FakePushScript().raw(frame.substr(10)));
  const auto message = read_through_timeouts();
  ASSERT_TRUE(message) << message.error().text();
  EXPECT_EQ(message->data, "a message in two writes");
}

TEST(WsSocketTls, TheServerCertificateMustBeTrusted) {
  test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake(tls_options(authority));

  WsClientSettings untrusting = fast_settings().client;  // the system's roots only
  const auto refused = WsSocket::connect(connector_request(fake.base_url()), untrusting);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), WsErrorKind::Tls);
  // The Tls error carries the verification failure in its text.
  EXPECT_NE(refused.error().text().find("certificate verify failed"), std::string::npos) << refused.error().text();

  const test_tls::TemporaryFile ca_file(authority.certificate_pem());
  const auto trusted = WsSocket::connect(connector_request(fake.base_url()), fast_settings(ca_file.path()).client);
  EXPECT_TRUE(trusted) << trusted.error().text();
  // By name: SNI and the host-name check instead of the address check.
  const auto by_name = WsSocket::connect(connector_request("https://localhost:" + std::to_string(fake.port())),
                                         fast_settings(ca_file.path()).client);
  EXPECT_TRUE(by_name) << by_name.error().text();

  // A CA file path that does not exist fails the connect with the Tls kind.
  WsClientSettings missing_file = fast_settings("/nonexistent/ca.pem").client;
  const auto unreadable = WsSocket::connect(connector_request(fake.base_url()), missing_file);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind(), WsErrorKind::Tls);
}

// The connector path with the fake's connector query. The last redirect hop points here so the
// chain ends on the real connector route.
std::string connector_target() { return "/client/connector?" + std::string(fake_dxtrade::connector_query); }

TEST(WsRedirects, UpToThreeAreFollowedWithTheCookieForTheSameOrigin) {
  fake_dxtrade::FakeDxTrade fake;
  // The chain is hop0, hop1, hop2, hop3, then the connector. It mixes relative and absolute
  // locations and the 302, 307 and 301 statuses. From /hop1 that is three redirects, and from
  // /hop0 four, one more than allowed.
  fake.reply("GET", "/hop1", FakeReply::redirect("/hop2", 302));
  fake.reply("GET", "/hop2", FakeReply::redirect(fake.base_url() + "/hop3", 307));
  fake.reply("GET", "/hop3", FakeReply::redirect(connector_target(), 301));
  fake.reply("GET", "/hop0", FakeReply::redirect("/hop1", 302));

  const auto three = WsSocket::connect(connector_request(fake.base_url(), "/hop1"), fast_settings().client);
  ASSERT_TRUE(three) << three.error().text();
  EXPECT_EQ(three->response.status, 101);
  const auto arrived = fake.requests_to("/client/connector");
  ASSERT_EQ(arrived.size(), 1u);
  // Every hop stays on the fake's origin, so the cookie survives and Host is the address with its
  // port.
  EXPECT_EQ(arrived[0].header("Cookie"), session_cookies());
  EXPECT_EQ(arrived[0].header("Host"), "127.0.0.1:" + std::to_string(fake.port()));

  const auto four = WsSocket::connect(connector_request(fake.base_url(), "/hop0"), fast_settings().client);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error().kind(), WsErrorKind::Http);
  EXPECT_EQ(four.error().text(), "too many redirects (more than 3)");
  // The refused chain never reached the connector, so only the first connect's request is counted.
  EXPECT_EQ(fake.requests_to("/client/connector").size(), 1u);
}

TEST(WsRedirects, AnotherOriginGetsItsOwnHostAndNoCookie) {
  // Two fakes on different ports, and so of different origins.
  fake_dxtrade::FakeDxTrade elsewhere;
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("GET", "/moved", FakeReply::redirect(elsewhere.base_url() + connector_target()));

  const auto opened = WsSocket::connect(connector_request(fake.base_url(), "/moved"), fast_settings().client);
  ASSERT_TRUE(opened) << opened.error().text();
  const auto arrived = elsewhere.requests_to("/client/connector");
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].header("Host"), "127.0.0.1:" + std::to_string(elsewhere.port()));
  EXPECT_FALSE(arrived[0].header("Cookie"));
  // Origin still names the first fake, while Host names the one reached.
  EXPECT_EQ(arrived[0].header("Origin"), fake.base_url());
}

TEST(WsRedirects, WssNeverFallsBackToWs) {
  test_tls::CertificateAuthority authority;
  const test_tls::TemporaryFile ca_file(authority.certificate_pem());
  fake_dxtrade::FakeDxTrade plain;
  fake_dxtrade::FakeDxTrade secure(tls_options(authority));
  // The TLS fake redirects to the plain fake's http URL, which resolves to ws. The client refuses
  // it before any request reaches the plain fake.
  secure.reply("GET", "/moved", FakeReply::redirect(plain.base_url() + connector_target()));

  const auto refused =
      WsSocket::connect(connector_request(secure.base_url(), "/moved"), fast_settings(ca_file.path()).client);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), WsErrorKind::Url);
  EXPECT_TRUE(refused.error().text().starts_with("refused a redirect from wss to ws")) << refused.error().text();
  EXPECT_TRUE(plain.requests().empty());
}

TEST(WsConnectFailures, EachTellsWhatWentWrong) {
  fake_dxtrade::FakeDxTrade fake;
  // A 403 with a body, and a 302 with no Location header, which is reported as a refusal rather
  // than followed.
  fake.reply("GET", "/forbidden", {403, {{"Content-Type", "text/plain"}}, "no entry", {}});
  fake.reply("GET", "/nowhere", {302, {}, "", {}});
  std::uint16_t closed_port = 0;
  {
    fake_dxtrade::FakeDxTrade gone;
    closed_port = gone.port();
  }
  const std::string closed_base = "http://127.0.0.1:" + std::to_string(closed_port);

  struct Case {
    WsRequest request;
    WsErrorKind kind;
    std::string text_start;
  };
  const Case cases[] = {
      {connector_request(fake.base_url(), "/forbidden"), WsErrorKind::Http,
       "handshake refused with HTTP status 403 Forbidden"},
      {connector_request(fake.base_url(), "/nowhere"), WsErrorKind::Http, "handshake refused with HTTP status 302"},
      {*WsRequest::build("ftp://127.0.0.1/", {}), WsErrorKind::Url, "URL scheme not supported: ftp"},
      {connector_request(closed_base), WsErrorKind::Io, "Connection refused"},
  };
  for (const auto& [request, kind, text_start] : cases) {
    const auto failed = WsSocket::connect(request, fast_settings().client);
    ASSERT_FALSE(failed) << request.url.text();
    EXPECT_EQ(failed.error().kind(), kind) << request.url.text();
    EXPECT_TRUE(failed.error().text().starts_with(text_start)) << failed.error().text();
  }
}

TEST(WsConnectFailures, AWrongAcceptKeyIsRefused) {
  fake_dxtrade::FakeDxTrade fake;
  // Wraps the fake's own connector handler and appends an extra Sec-WebSocket-Accept header whose
  // value does not match the request's key. The handshake then fails with the Http kind.
  fake.route("GET", "/client/connector", [&](const fake_dxtrade::FakeRequest& request) {
    FakeReply reply = fake.connector()(request);
    reply.headers.emplace_back("Sec-WebSocket-Accept", "d3JvbmcgYWNjZXB0IGtleQ==");
    return reply;
  });
  const auto refused = WsSocket::connect(connector_request(fake.base_url()), fast_settings().client);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), WsErrorKind::Http) << refused.error().text();
}

}  // namespace
}  // namespace kestrune::dxtrade::websocket
