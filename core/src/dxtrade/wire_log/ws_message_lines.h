#pragma once
// The "[wire/ws-rx]" and "[wire/ws-tx]" lines of WebSocket messages, and the line of a close
// that the system starts itself. The WebSocket client turns each of its messages into a
// WsWireMessage (opcode and the payload bytes to show) and hands it here.
#include <optional>
#include <string>
#include <string_view>

#include "dxtrade/wire_log/close_frame.h"

namespace kestrune::dxtrade {

enum class WsOpcode { Text, Binary, Ping, Pong, Close, Frame };

std::string_view opcode_name(WsOpcode opcode);

struct WsWireMessage {
  WsOpcode opcode = WsOpcode::Text;
  std::string payload;  // bytes; "len" in the line is their count
};

// A close shows the text of its close frame as payload; without a frame the payload is empty.
WsWireMessage close_wire_message(const std::optional<WsCloseFrame>& frame);

// "[wire/ws-rx] opcode=… len=… <payload>" and the same with "[wire/ws-tx]".
std::string format_ws_rx_line(const WsWireMessage& message);
std::string format_ws_tx_line(const WsWireMessage& message);
void log_ws_rx(const WsWireMessage& message);
void log_ws_tx(const WsWireMessage& message);

// "[wire/ws-tx] opcode=Close len=0 local_initiated reason=…". Sends nothing.
std::string format_ws_close_tx_line(std::string_view reason);
void log_ws_close_tx(std::string_view reason);

}  // namespace kestrune::dxtrade
