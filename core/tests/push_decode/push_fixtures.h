#pragma once
// Helpers shared by the push decoding tests.
#include <string>
#include <string_view>

namespace kestrune::dxtrade::push::testing {

// Length in UTF-16 code units of UTF-8 text, as the server counts it.
inline std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// One message with its Atmosphere length prefix.
inline std::string atmo(std::string_view message) {
  return std::to_string(utf16_length(message)) + "|" + std::string(message);
}

}  // namespace kestrune::dxtrade::push::testing
