#pragma once
// How a message payload is shown in a wire line: valid UTF-8 as quoted text, anything else
// as hexadecimal digits, both cut at a fixed size so one huge message cannot flood the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::dxtrade {

inline constexpr std::size_t wire_payload_limit = 16384;

// `text="…"` / `text(truncated 16384/m)="…"` for UTF-8 (line feeds and carriage returns first
// spelled `\n` and `\r`, the cut never splitting a character); `hex=…` /
// `hex(truncated 16384/n)=…` otherwise.
std::string wire_payload_text(std::string_view bytes);

}  // namespace kestrune::dxtrade
