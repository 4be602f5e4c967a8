/*
 * Builds the two debug lines of a WebSocket upgrade: the request line with its URL and the
 * response line with its numeric status, each followed by the handshake headers in brackets. Each
 * log function builds its line with the matching format function and writes it as one debug line.
 */
#include "dxtrade/wire_log/ws_handshake_lines.h"

#include "dxtrade/wire_log/header_text.h"
#include "log/stderr_line.h"

namespace kestrune::dxtrade {

std::string format_ws_handshake_tx_line(std::string_view url, const HeaderList& request_headers) {
  std::string line = "[wire/ws-handshake-tx] url=";
  line += url;
  line += " headers=[";
  append_header_list(line, handshake_header_list(request_headers));
  line += ']';
  return line;
}

void log_ws_handshake_tx(std::string_view url, const HeaderList& request_headers) {
  log::write_debug_line(format_ws_handshake_tx_line(url, request_headers));
}

std::string format_ws_handshake_line(std::uint16_t status, const HeaderList& response_headers) {
  std::string line = "[wire/ws-handshake] status=";
  line += std::to_string(status);
  line += " headers=[";
  append_header_list(line, handshake_header_list(response_headers));
  line += ']';
  return line;
}

void log_ws_handshake(std::uint16_t status, const HeaderList& response_headers) {
  log::write_debug_line(format_ws_handshake_line(status, response_headers));
}

}  // namespace kestrune::dxtrade
