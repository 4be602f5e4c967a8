// The push reader thread on a real socket to the fake connector, with a scripted clock:
// events into the channel, heartbeats on silence, one pong per ping, the "[ws/diag]" lines,
// and each way the thread ends.
#include "dxtrade/push_connection/reader_thread.h"

#include <gtest/gtest.h>

#include "dxtrade/push_connection/connector_request.h"
#include "push_test_support.h"

namespace kestrune::dxtrade::push_connection {
namespace {

using namespace std::chrono_literals;
using fake_dxtrade::atmosphere_message;
using fake_dxtrade::FakePushConnection;
using fake_dxtrade::FakePushScript;
using testing::fast_settings;
using testing::ScriptedClock;
using testing::StderrLines;
using websocket::WsSocket;

// A frame holding a single ACCOUNT_METRICS message.
const std::string metrics_frame =
    atmosphere_message(R"({"type":"ACCOUNT_METRICS","accountId":"A1","body":{"allMetrics":{"equity":1}}})");
// One frame that carries two messages, Orders and then AccountMetrics. The reader forwards them as
// two events but counts one frame.
const std::string orders_and_metrics_frame =
    atmosphere_message(R"({"type":"ORDERS","accountId":"A1","body":[{"orderId":"o1"}]})") + metrics_frame;
// A message type the reader has no event for: it is counted in top_types but never forwarded.
const std::string unknown_frame = atmosphere_message(R"({"type":"SOMETHING_NEW","body":{}})");
// Counted in msgs and bytes, but it yields no event and no type.
const std::string padding_frame = "1|X";

// Settings where a read waits long enough that only the script decides what happens.
PushSettings quiet_settings(ScriptedClock& clock) {
  // A 10 s read timeout means no read runs out during a test, so no heartbeat appears and only the
  // scripted frames and the clock decide what is logged.
  PushSettings settings = fast_settings();
  settings.stream_read_timeout = 10s;
  settings.now = clock.clock();
  return settings;
}

class ReaderThread : public ::testing::Test {
 protected:
  // A new socket to the fake playing `script`, and the reader started on it by its starter.
  broker::EventStream start(const FakePushScript& script, const PushSettings& settings) {
    // The script is queued before connecting, so the fake plays it on this connect.
    fake.push_script(script);
    auto request = websocket::WsRequest::build(connector_url(fake.base_url()),
                                               connector_headers(fake.base_url(), testing::session_cookies()));
    auto opened = WsSocket::connect(*request, settings.client);
    if (!opened) throw std::runtime_error(opened.error().text());
    // The fake numbers push connections in the order they were opened, so m_opened picks the one
    // just made.
    server = fake.push_connection(m_opened++);
    // Hands the socket to the starter; start() launches the reader thread and returns its event
    // channel and thread. Failures are thrown, since this helper returns the stream by value.
    auto stream = push_stream_starter(std::move(opened->socket), push::PushFrameStream(), settings).start();
    if (!stream) throw std::runtime_error(stream.error().text());
    return std::move(*stream);
  }

  // Every event until the channel closes, then the thread joined.
  static std::vector<broker::BrokerEvent> drain(broker::EventStream& stream) {
    // Any receive error other than Closed, including a 10 s wait with nothing arriving, is a test
    // failure.
    std::vector<broker::BrokerEvent> events;
    for (;;) {
      auto event = stream.events.recv_for(10s);
      if (!event) {
        EXPECT_EQ(event.error(), broker::RecvError::Closed);
        break;
      }
      events.push_back(std::move(*event));
    }
    // Joining only after the channel reports Closed means the thread has already left its loop.
    stream.thread.join();
    return events;
  }

  fake_dxtrade::FakeDxTrade fake;
  std::shared_ptr<FakePushConnection> server;

 private:
  std::size_t m_opened = 0;
};

// Keeps the diagnostic lines and the sent-frame lines, in order, and drops the received-frame wire
// lines.
std::vector<std::string> diag_and_tx_lines(StderrLines& stderr_lines) {
  std::vector<std::string> lines;
  for (const auto& line : stderr_lines.lines()) {
    if (line.starts_with("[ws/diag]") || line.starts_with("[wire/ws-tx]")) lines.push_back(line);
  }
  return lines;
}

TEST_F(ReaderThread, AServerCloseEndsItAfterEveryMessageWasCountedAndForwarded) {
  // The first call (100) starts the session. The five messages are read at 102, 105, 105.5, 105.6
  // and 105.7, giving gaps of 3, 0.5, 0.1 and 0.1 s, which makes gaps=[3, 1, ...]. The ping at 106
  // gives session_age=6s, and the close at 107 gives 7s, with last_recv_age and last_send_age both
  // 1s.
  ScriptedClock clock({100, 102, 105, 105.5, 105.6, 105.7, 106, 107});
  FakePushScript script;
  script.text(metrics_frame)
      .text(orders_and_metrics_frame)
      .binary(std::string("\x00\xff", 2))
      .text(unknown_frame)
      .text(padding_frame)
      .ping("p")
      .close(4001, "bye \"now\"");

  StderrLines stderr_lines;
  auto stream = start(script, quiet_settings(clock));
  const auto events = drain(stream);

  // Three events: the metrics frame's one and the two from the combined frame. The binary, unknown
  // and padding frames add none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<broker::event::AccountMetrics>(events[0]));
  EXPECT_TRUE(std::holds_alternative<broker::event::Orders>(events[1]));
  EXPECT_TRUE(std::holds_alternative<broker::event::AccountMetrics>(events[2]));

  // Only the four text frames make up bytes; the two-byte binary frame adds nothing, even though
  // it is one of msgs=5.
  const std::size_t bytes =
      metrics_frame.size() + orders_and_metrics_frame.size() + unknown_frame.size() + padding_frame.size();
  const std::vector<std::string> expected = {
      "[ws/diag] stream START keepalive_secs=DISABLED http_refresh_secs=DISABLED periodic_log_secs=30",
      R"([wire/ws-tx] opcode=Pong len=1 text="p")",
      "[ws/diag] WS_PING received ping#1 session_age=6s pong_sent=true",
      R"([ws/diag] DISCONNECT_CAUSE=server_close_frame code=Library(4001) reason=Reason(b"bye \"now\""))",
      "[ws/diag] DISCONNECT_SERVER_CLOSE session_age=7s last_recv_age=1s last_send_age=1s last_X_age=-1s msgs=5 "
      "bytes=" +
          std::to_string(bytes) +
          " pings=1 X_sent=0 X_fail=0 gaps[<1s,1-5,5-15,15-30,30-60,>60s]=[3, 1, 0, 0, 0, 0] "
          "top_types=[AccountMetrics=2,Orders=1,SOMETHING_NEW=1]",
      "[ws/diag] stream EXIT reason=server_close_frame session_age=7s",
      "[wire/ws-tx] opcode=Close len=0 local_initiated reason=stream_exit/server_close_frame",
  };
  EXPECT_EQ(diag_and_tx_lines(stderr_lines), expected);

  // One pong on the wire, then the client's answer to the close.
  ASSERT_TRUE(server->wait_for_client_frames(2, 5s));
  const auto frames = server->client_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].opcode, fake_dxtrade::ws_pong);
  EXPECT_EQ(frames[0].payload, "p");
  EXPECT_EQ(frames[1].opcode, fake_dxtrade::ws_close);
}

TEST_F(ReaderThread, EveryPingGetsExactlyOnePongAndPongsAreReported) {
  // Start is at 0, the pings are read at 1, 2, 4 and 5, and the unasked pong is read at 3. That is
  // why the WS_PING ages skip 3s and the single WS_PONG line shows 3s.
  ScriptedClock clock({0, 1, 2, 3, 4, 5, 6});
  FakePushScript script;
  script.ping("p1")
      .ping("p2")
      .raw(fake_dxtrade::ws_server_frame(fake_dxtrade::ws_pong, "unasked"))
      .ping("p3")
      .ping("p4");

  StderrLines stderr_lines;
  auto stream = start(script, quiet_settings(clock));
  // Waiting for all four pongs before sending the close keeps the close from arriving ahead of
  // them.
  ASSERT_TRUE(server->wait_for_client_frames(4, 5s));
  // A close frame with no status code is logged as "(no frame)" in the cause line below.
  server->send(FakePushScript().close_without_code());
  drain(stream);

  // The server reads the answer to the close on its own thread, maybe after the stream ended.
  ASSERT_TRUE(server->wait_for_client_frames(5, 5s));
  const auto frames = server->client_frames();
  ASSERT_EQ(frames.size(), 5u) << "four pongs and the answer to the close";
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(frames[i].opcode, fake_dxtrade::ws_pong);
    EXPECT_EQ(frames[i].payload, "p" + std::to_string(i + 1));
  }
  const std::vector<std::string> pings = {
      "[ws/diag] WS_PING received ping#1 session_age=1s pong_sent=true",
      "[ws/diag] WS_PING received ping#2 session_age=2s pong_sent=true",
      "[ws/diag] WS_PING received ping#3 session_age=4s pong_sent=true",
      "[ws/diag] WS_PING received ping#4 session_age=5s pong_sent=true",
  };
  EXPECT_EQ(stderr_lines.starting("[ws/diag] WS_PING"), pings);
  EXPECT_EQ(stderr_lines.starting("[ws/diag] WS_PONG"),
            std::vector<std::string>{"[ws/diag] WS_PONG received session_age=3s"});
  EXPECT_EQ(stderr_lines.starting("[wire/ws-tx] opcode=Pong").size(), 4u);
  EXPECT_EQ(stderr_lines.starting("[ws/diag] DISCONNECT_CAUSE"),
            std::vector<std::string>{"[ws/diag] DISCONNECT_CAUSE=server_close_frame (no frame)"});
}

TEST_F(ReaderThread, SilenceSendsHeartbeatsAndThePeriodicSummaryComesAtThirtySeconds) {
  // Each clock call is 6 s after the one before it. With a 10 ms read timeout, every silent read
  // runs out and sends a Heartbeat event. The PERIODIC line appears when session_age reaches 30 s,
  // the periodic_log_secs shown in the START line.
  ScriptedClock clock({0, 6, 12, 18, 24, 30, 36, 42, 48, 54});
  PushSettings settings = fast_settings();
  settings.stream_read_timeout = 10ms;
  settings.now = clock.clock();

  StderrLines stderr_lines;
  auto stream = start(FakePushScript(), settings);
  for (int heartbeat = 0; heartbeat < 8; ++heartbeat) {
    auto event = stream.events.recv_for(10s);
    ASSERT_TRUE(event);
    EXPECT_TRUE(std::holds_alternative<broker::event::Heartbeat>(*event));
  }
  { auto gone = std::move(stream.events); }  // the forwarder stops
  stream.thread.join();

  const auto periodic = stderr_lines.starting("[ws/diag] PERIODIC");
  ASSERT_GE(periodic.size(), 1u);
  EXPECT_EQ(periodic[0],
            "[ws/diag] PERIODIC session_age=30s last_recv_age=-1s last_send_age=-1s last_X_age=-1s msgs=0 bytes=0 "
            "pings=0 X_sent=0 X_fail=0 gaps[<1s,1-5,5-15,15-30,30-60,>60s]=[0, 0, 0, 0, 0, 0] top_types=[]");
  const auto lines = diag_and_tx_lines(stderr_lines);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("[ws/diag] CHANNEL_DISCONNECTED_ON_TIMEOUT session_age="))
      << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "[wire/ws-tx] opcode=Close len=0 local_initiated reason=channel_disconnected_on_timeout");
  EXPECT_TRUE(stderr_lines.starting("[ws/diag] stream EXIT").empty());

  ASSERT_TRUE(server->wait_for_client_frames(1, 5s));
  EXPECT_EQ(server->client_frames()[0].opcode, fake_dxtrade::ws_close);
  EXPECT_EQ(server->client_frames()[0].payload, "");
}

TEST_F(ReaderThread, AGoneReceiverEndsItAtTheNextFrame) {
  // The session starts at 0 and the frame is read at 3, so session_age=3s and last_recv_age=0s.
  ScriptedClock clock({0, 3});
  StderrLines stderr_lines;
  auto stream = start(FakePushScript(), quiet_settings(clock));
  { auto gone = std::move(stream.events); }
  server->send(FakePushScript().text(orders_and_metrics_frame));
  stream.thread.join();

  const std::vector<std::string> expected = {
      "[ws/diag] stream START keepalive_secs=DISABLED http_refresh_secs=DISABLED periodic_log_secs=30",
      "[ws/diag] CHANNEL_DISCONNECTED session_age=3s last_recv_age=0s last_send_age=-1s last_X_age=-1s msgs=1 "
      "bytes=" +
          std::to_string(orders_and_metrics_frame.size()) +
          " pings=0 X_sent=0 X_fail=0 gaps[<1s,1-5,5-15,15-30,30-60,>60s]=[0, 0, 0, 0, 0, 0] top_types=[Orders=1]",
      "[wire/ws-tx] opcode=Close len=0 local_initiated reason=channel_disconnected",
  };
  EXPECT_EQ(diag_and_tx_lines(stderr_lines), expected);
  ASSERT_TRUE(server->wait_for_client_frames(1, 5s));
  EXPECT_EQ(server->client_frames()[0].opcode, fake_dxtrade::ws_close);
}

TEST_F(ReaderThread, AReadErrorEndsItWithItsCategory) {
  struct Case {
    FakePushScript script;
    std::string cause_start;
  };
  const Case cases[] = {
      {FakePushScript().reset(), "[ws/diag] DISCONNECT_CAUSE=read_error category=Io/ConnectionReset err="},
      {FakePushScript().finish(), "[ws/diag] DISCONNECT_CAUSE=read_error category=Io/UnexpectedEof err="},
      {FakePushScript().text("\xC3"), "[ws/diag] DISCONNECT_CAUSE=read_error category=Utf8 err="},
  };
  for (const auto& [script, cause_start] : cases) {
    // The error is read at the second clock call, so every age line reads 2s.
    ScriptedClock clock({0, 2});
    StderrLines stderr_lines;
    auto stream = start(FakePushScript(), quiet_settings(clock));
    // Sending the script after start() has returned means the connection's upgrade has already
    // been answered.
    server->send(script);  // only once the handshake is done: a reset would lose its answer
    drain(stream);
    const auto lines = diag_and_tx_lines(stderr_lines);
    // Five lines: START, the cause, the read-error summary, EXIT and the sent close.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[1].starts_with(cause_start)) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("[ws/diag] DISCONNECT_READ_ERR session_age=2s ")) << lines[2];
    EXPECT_EQ(lines[3], "[ws/diag] stream EXIT reason=read_error session_age=2s");
    EXPECT_EQ(lines[4], "[wire/ws-tx] opcode=Close len=0 local_initiated reason=stream_exit/read_error");
  }
}

TEST_F(ReaderThread, TheFakesLiveTrafficArrivesAsPriceUpdates) {
  // Every clock call returns 0; only the events are checked here.
  ScriptedClock clock({0});
  FakePushScript script = fake_dxtrade::standard_live_traffic();
  script.close(1000, "");

  // Captures stderr only to keep the diagnostic lines out of the test output.
  StderrLines quiet;
  auto stream = start(script, quiet_settings(clock));
  std::vector<std::string> symbols;
  for (const auto& event : drain(stream)) {
    const auto* update = std::get_if<broker::event::PriceUpdate>(&event);
    ASSERT_TRUE(update) << broker::event_debug_text(event);
    symbols.push_back(update->quote.symbol);
  }
  // The fake's live traffic gives five price updates in this symbol order, and no other kind of
  // event.
  EXPECT_EQ(symbols, (std::vector<std::string>{"AAPL", "GME", "AAPL", "AAPL", "GME"}));
  ASSERT_TRUE(server->wait_for_client_frames(1, 5s));
  // This checks the payload of the first frame the client sent on this connection.
  EXPECT_EQ(server->client_frames()[0].payload, "keepalive");
}

TEST_F(ReaderThread, AStarterDroppedUncalledClosesTheConnectionWithoutACloseFrame) {
  auto request = websocket::WsRequest::build(connector_url(fake.base_url()),
                                             connector_headers(fake.base_url(), testing::session_cookies()));
  fake.push_script(FakePushScript());
  auto opened = WsSocket::connect(*request, fast_settings().client);
  ASSERT_TRUE(opened);
  { auto unused = push_stream_starter(std::move(opened->socket), push::PushFrameStream(), fast_settings()); }
  const auto dropped = fake.push_connection(0);
  // The fake sees the connection end without receiving any frame, and in particular no close
  // frame.
  EXPECT_TRUE(dropped->wait_until_closed(5s));
  EXPECT_TRUE(dropped->client_frames().empty());
}

}  // namespace
}  // namespace kestrune::dxtrade::push_connection
