/*
 * Runs the push reader thread. start_ws_stream sets the stream read timeout and creates the event
 * channel, then moves the socket, the frame stream, the sender and the settings into a new thread
 * running ws_reader_loop. push_stream_starter holds those objects and defers all of this until the
 * starter is called. The loop reads one message at a time and forwards the events of text frames.
 * It answers pings with pongs and sends a Heartbeat event after each read timeout. Its diagnostics
 * live only in the loop, and each way out writes a summary, a close-tx line and closes the socket.
 */
#include "dxtrade/push_connection/reader_thread.h"

#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "dxtrade/push/ws_events.h"
#include "dxtrade/push_connection/logged_io.h"
#include "dxtrade/push_connection/ws_diagnostics.h"
#include "dxtrade/wire_log/close_frame.h"
#include "log/stderr_line.h"

namespace kestrune::dxtrade::push_connection {
namespace {

using websocket::SocketMessage;
using websocket::WsError;
using websocket::WsErrorKind;
using websocket::WsSocket;

// An Io error also names its io kind, as "Io/" plus the io kind name; any other kind gives only
// the kind name.
std::string read_error_category(const WsError& error) {
  if (error.kind() == WsErrorKind::Io) return "Io/" + std::string(websocket::io_kind_name(error.io_kind()));
  return std::string(websocket::kind_name(error.kind()));
}

std::string session_age(const WsDiagnostics& diagnostics, MonotonicTime now) {
  // Rounded down to whole seconds, so 90.7 s since the start reads "90s".
  return std::to_string(whole_seconds(diagnostics.session_start, now)) + "s";
}

// Records and forwards the messages of one text frame; false when the receiver is gone, and
// the rest of the frame is dropped.
bool forward_frame(const std::string& text, push::PushFrameStream& frames, WsDiagnostics& diagnostics,
                   const broker::Sender<broker::BrokerEvent>& sender, MonotonicTime now) {
  // The frame stream may hold back an unfinished message for a later frame, so a frame can yield
  // no complete messages.
  push::ParsedFrame frame = frames.read(text);
  if (frame.messages.empty()) {
    // A frame without a complete message is still counted once, with no label and its full byte
    // size.
    diag_record_message(diagnostics, std::nullopt, text.size(), now);
    return true;
  }
  std::uint64_t bytes = text.size();
  for (auto& message : frame.messages) {
    diag_record_message(diagnostics, push::message_label(message), bytes, now);
    // The frame's bytes are credited to its first message only, so the byte total counts each
    // frame once.
    bytes = 0;
    for (auto& event : push::ws_message_to_events(std::move(message))) {
      // A failed send means the receiver is gone. The remaining events and messages of this frame
      // are then dropped.
      if (!sender.send(std::move(event))) return false;
    }
  }
  return true;
}

// The end of a thread whose receiver is gone: no EXIT line.
void end_without_receiver(WsSocket& socket, const WsDiagnostics& diagnostics, std::string_view summary_reason,
                          std::string_view close_reason, MonotonicTime now) {
  // With no receiver there is no EXIT line: the summary, the close-tx line and the socket close
  // are all that is written and done.
  diag_log_summary(diagnostics, summary_reason, now);
  log_ws_close_tx(close_reason);
  socket.close();
}

}  // namespace

void ws_reader_loop(WsSocket& socket, push::PushFrameStream& frames, const broker::Sender<broker::BrokerEvent>& sender,
                    const PushSettings& settings) {
  WsDiagnostics diagnostics;
  diagnostics.session_start = settings.now();
  // The summary timer starts at the session start, so the first periodic summary comes one period
  // after the loop begins.
  MonotonicTime summary_timer = diagnostics.session_start;

  for (;;) {
    auto received = ws_read_logged(socket);
    // The clock is read after every read, whether it succeeded, timed out or failed. Deadlines,
    // ages and pause buckets therefore use the time after the read.
    const MonotonicTime now = settings.now();
    std::optional<std::string_view> exit_reason;

    if (!received) {
      const WsError& error = received.error();
      // A timeout is a stretch of stream_read_timeout with nothing received. The Heartbeat goes to
      // the event channel, not to the wire.
      if (error.is_timeout()) {
        if (!sender.send(broker::event::Heartbeat{})) {
          end_without_receiver(socket, diagnostics, "CHANNEL_DISCONNECTED_ON_TIMEOUT",
                               "channel_disconnected_on_timeout", now);
          return;
        }
      } else {
        log::write_debug_line("[ws/diag] DISCONNECT_CAUSE=read_error category=" + read_error_category(error) +
                              " err=" + error.text());
        diag_log_summary(diagnostics, "DISCONNECT_READ_ERR", now);
        // The exit itself happens after the switch, on the shared exit path below.
        exit_reason = "read_error";
      }
    } else {
      SocketMessage& message = *received;
      switch (message.opcode) {
        case WsOpcode::Text:
          if (!forward_frame(message.data, frames, diagnostics, sender, now)) {
            end_without_receiver(socket, diagnostics, "CHANNEL_DISCONNECTED", "channel_disconnected", now);
            return;
          }
          break;
        case WsOpcode::Ping: {
          ++diagnostics.pings;
          // The pong echoes the ping's payload. A failed pong only shows in the log line, and
          // last_send is updated either way.
          const bool pong_sent = ws_send_logged(socket, SocketMessage::pong(std::move(message.data))).has_value();
          diagnostics.last_send = now;
          log::write_debug_line("[ws/diag] WS_PING received ping#" + std::to_string(diagnostics.pings) +
                                " session_age=" + session_age(diagnostics, now) +
                                " pong_sent=" + (pong_sent ? "true" : "false"));
          break;
        }
        case WsOpcode::Pong:
          log::write_debug_line("[ws/diag] WS_PONG received session_age=" + session_age(diagnostics, now));
          break;
        case WsOpcode::Close:
          log::write_debug_line("[ws/diag] DISCONNECT_CAUSE=server_close_frame " +
                                (message.close_frame ? close_frame_text(*message.close_frame) : "(no frame)"));
          diag_log_summary(diagnostics, "DISCONNECT_SERVER_CLOSE", now);
          exit_reason = "server_close_frame";
          break;
        // Binary and Frame messages are neither counted nor forwarded.
        case WsOpcode::Binary:
        case WsOpcode::Frame:
          break;
      }
    }

    if (exit_reason) {
      log::write_debug_line("[ws/diag] stream EXIT reason=" + std::string(*exit_reason) +
                            " session_age=" + session_age(diagnostics, now));
      log_ws_close_tx("stream_exit/" + std::string(*exit_reason));
      socket.close();
      return;
    }
    // Checked only after a read or a timeout, so a summary can come up to one read timeout late.
    // For example, with a 5 s timeout and a 30 s period, a summary may appear at 34.9 s.
    if (now - summary_timer >= settings.periodic_summary) {
      diag_log_summary(diagnostics, "PERIODIC", now);
      summary_timer = now;
    }
  }
}

broker::Result<broker::EventStream> start_ws_stream(WsSocket socket, push::PushFrameStream frames,
                                                    PushSettings settings) {
  set_ws_read_timeout(socket, settings.stream_read_timeout);
  auto [sender, receiver] = broker::make_channel<broker::BrokerEvent>();
  log::write_debug_line("[ws/diag] stream START keepalive_secs=DISABLED http_refresh_secs=DISABLED periodic_log_secs=" +
                        std::to_string(settings.periodic_summary.count()));
  try {
    // std::thread throws std::system_error when no thread can be started; that failure becomes an
    // Io broker error below.
    std::thread reader(
        [socket = std::move(socket), frames = std::move(frames), sender = std::move(sender),
         settings = std::move(settings)]() mutable { ws_reader_loop(socket, frames, sender, settings); });
    // The stream owns both the receiver and the reader thread's handle.
    return broker::EventStream{std::move(receiver), std::move(reader)};
  } catch (const std::system_error& failure) {
    return std::unexpected(
        broker::BrokerError::io(std::string("cannot start the push reader thread: ") + failure.what()));
  }
}

broker::StreamStarter push_stream_starter(WsSocket socket, push::PushFrameStream frames, PushSettings settings) {
  return broker::StreamStarter(
      [socket = std::move(socket), frames = std::move(frames), settings = std::move(settings)]() mutable {
        return start_ws_stream(std::move(socket), std::move(frames), std::move(settings));
      });
}

}  // namespace kestrune::dxtrade::push_connection
