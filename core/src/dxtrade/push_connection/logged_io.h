#pragma once
// Socket operations that write their wire lines, so that no message crosses the wire
// unlogged.
#include <chrono>
#include <expected>

#include "dxtrade/websocket/socket_message.h"
#include "dxtrade/websocket/ws_error.h"
#include "dxtrade/websocket/ws_socket.h"
#include "dxtrade/wire_log/ws_message_lines.h"

namespace kestrune::dxtrade::push_connection {

// The opcode name and payload that the wire lines show for a message.
WsWireMessage message_wire_parts(const websocket::SocketMessage& message);

// One read with the socket's read timeout; the "[wire/ws-rx]" line on success, nothing on
// failure.
std::expected<websocket::SocketMessage, websocket::WsError> ws_read_logged(websocket::WsSocket& socket);

// The "[wire/ws-tx]" line, then the send (written even when the send fails).
std::expected<void, websocket::WsError> ws_send_logged(websocket::WsSocket& socket,
                                                       const websocket::SocketMessage& message);

void set_ws_read_timeout(websocket::WsSocket& socket, std::chrono::milliseconds timeout);

}  // namespace kestrune::dxtrade::push_connection
