#pragma once
// One WebSocket message as the client reads or sends it.
#include <optional>
#include <string>

#include "dxtrade/wire_log/close_frame.h"
#include "dxtrade/wire_log/ws_message_lines.h"

namespace kestrune::dxtrade::websocket {

struct SocketMessage {
  // Text, Binary, Ping, Pong or Close; the client never yields Frame.
  WsOpcode opcode = WsOpcode::Text;
  // The text, the binary bytes, or the ping's or pong's application data.
  std::string data;
  // A Close's frame; absent for a close without a status code.
  std::optional<WsCloseFrame> close_frame;

  static SocketMessage text(std::string data) { return {WsOpcode::Text, std::move(data), std::nullopt}; }
  static SocketMessage pong(std::string data) { return {WsOpcode::Pong, std::move(data), std::nullopt}; }
};

}  // namespace kestrune::dxtrade::websocket
