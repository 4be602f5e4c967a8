/*
 * Wraps socket reads and sends so that each message goes through the wire log. A socket message is
 * mapped to the opcode and payload the log shows, and a close message is shown through its close
 * frame.
 */
#include "dxtrade/push_connection/logged_io.h"

namespace kestrune::dxtrade::push_connection {

WsWireMessage message_wire_parts(const websocket::SocketMessage& message) {
  if (message.opcode == WsOpcode::Close) return close_wire_message(message.close_frame);
  return {message.opcode, message.data};
}

std::expected<websocket::SocketMessage, websocket::WsError> ws_read_logged(websocket::WsSocket& socket) {
  auto message = socket.read();
  // Only a successful read is logged; an error, timeouts included, is returned unchanged with no
  // line.
  if (message) log_ws_rx(message_wire_parts(*message));
  return message;
}

std::expected<void, websocket::WsError> ws_send_logged(websocket::WsSocket& socket,
                                                       const websocket::SocketMessage& message) {
  // The line is written before the send, so a failed send still leaves its tx line.
  log_ws_tx(message_wire_parts(message));
  return socket.send(message);
}

void set_ws_read_timeout(websocket::WsSocket& socket, std::chrono::milliseconds timeout) {
  socket.set_read_timeout(timeout);
}

}  // namespace kestrune::dxtrade::push_connection
