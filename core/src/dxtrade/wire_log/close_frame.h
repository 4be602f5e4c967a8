#pragma once
// How a WebSocket close frame is shown: its code by name and its reason as a byte-string
// literal, e.g. `code=Normal reason=Reason(b"")`.
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

struct WsCloseFrame {
  std::uint16_t code = 1000;
  std::string reason;  // raw bytes as received or sent
};

// Normal, Away, …, Tls; Reserved(n), Iana(n), Library(n) for the ranges; Bad(n) otherwise.
std::string close_code_name(std::uint16_t code);

// b"…" with \0 \t \n \r \" \\ escaped, 0x20–0x7E as themselves, every other byte as \xNN.
std::string byte_string_literal(std::string_view bytes);

// "code={name} reason=Reason({literal})".
std::string close_frame_text(const WsCloseFrame& frame);

}  // namespace kestrune::dxtrade
