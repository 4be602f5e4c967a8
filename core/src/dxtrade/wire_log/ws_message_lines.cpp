/*
 * Builds the debug lines of WebSocket messages. Received and sent messages share one shape: a
 * direction tag, the opcode name, the payload length and the rendered payload. A locally started
 * close has its own fixed line that carries only a reason.
 */
#include "dxtrade/wire_log/ws_message_lines.h"

#include "dxtrade/wire_log/payload_text.h"
#include "log/stderr_line.h"

namespace kestrune::dxtrade {
namespace {

// The len field is the byte count of the raw payload, taken before wire_payload_text renders it.
std::string message_line(std::string_view tag, const WsWireMessage& message) {
  std::string line(tag);
  line += " opcode=";
  line += opcode_name(message.opcode);
  line += " len=";
  line += std::to_string(message.payload.size());
  line += ' ';
  line += wire_payload_text(message.payload);
  return line;
}

}  // namespace

std::string_view opcode_name(WsOpcode opcode) {
  switch (opcode) {
    case WsOpcode::Text: return "Text";
    case WsOpcode::Binary: return "Binary";
    case WsOpcode::Ping: return "Ping";
    case WsOpcode::Pong: return "Pong";
    case WsOpcode::Close: return "Close";
    case WsOpcode::Frame: return "Frame";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer;
  // that value is named Frame.
  return "Frame";
}

WsWireMessage close_wire_message(const std::optional<WsCloseFrame>& frame) {
  // Without a frame the payload is empty, so its line shows len=0.
  return {WsOpcode::Close, frame ? close_frame_text(*frame) : std::string()};
}

std::string format_ws_rx_line(const WsWireMessage& message) { return message_line("[wire/ws-rx]", message); }

std::string format_ws_tx_line(const WsWireMessage& message) { return message_line("[wire/ws-tx]", message); }

void log_ws_rx(const WsWireMessage& message) { log::write_debug_line(format_ws_rx_line(message)); }

void log_ws_tx(const WsWireMessage& message) { log::write_debug_line(format_ws_tx_line(message)); }

std::string format_ws_close_tx_line(std::string_view reason) {
  // The length is written as a fixed 0 and is not counted; the reason text follows the
  // local_initiated marker.
  return "[wire/ws-tx] opcode=Close len=0 local_initiated reason=" + std::string(reason);
}

void log_ws_close_tx(std::string_view reason) { log::write_debug_line(format_ws_close_tx_line(reason)); }

}  // namespace kestrune::dxtrade
