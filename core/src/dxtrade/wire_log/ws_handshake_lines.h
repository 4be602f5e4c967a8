#pragma once
// The "[wire/ws-handshake-tx]" and "[wire/ws-handshake]" lines of the WebSocket upgrade.
// The header lines are given in the order the client's header map holds them.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade {

// "[wire/ws-handshake-tx] url=… headers=[…]".
std::string format_ws_handshake_tx_line(std::string_view url, const HeaderList& request_headers);
void log_ws_handshake_tx(std::string_view url, const HeaderList& request_headers);

// "[wire/ws-handshake] status=… headers=[…]".
std::string format_ws_handshake_line(std::uint16_t status, const HeaderList& response_headers);
void log_ws_handshake(std::uint16_t status, const HeaderList& response_headers);

}  // namespace kestrune::dxtrade
