#pragma once
// The default window icon: the 256 x 256 image of the icon group, decoded at build time so
// the program decodes nothing at start.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kestrune::tools {

inline constexpr int icon_size = 256;

// The 256 x 256 entry of an .ico file (stored as PNG) decoded to 8-bit RGBA, rows from the
// top, 262,144 bytes; or why it could not be.
std::expected<std::string, std::string> icon_rgba(std::span<const std::uint8_t> ico);

// The C++ source defining `std::span<const std::uint8_t> <function>()` (declared in
// `header`) over the pixels.
std::string icon_source(std::string_view rgba, std::string_view header, std::string_view function);

}  // namespace kestrune::tools
