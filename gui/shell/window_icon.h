#pragma once
// The default window icon: the 256 x 256 image of gui/icons/icon.ico, decoded at build
// time (gui/tools) so nothing is decoded at start.
#include <cstdint>
#include <span>

namespace kestrune::shell {

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // 8-bit RGBA, rows from the top, no padding
  int width = 0;
  int height = 0;
};

// 256 x 256 pixels, 262,144 bytes.
std::span<const std::uint8_t> default_window_icon_rgba();

inline WindowIcon default_window_icon() { return {default_window_icon_rgba(), 256, 256}; }

}  // namespace kestrune::shell
