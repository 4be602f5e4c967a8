/*
 * Decides whether a window picture shows a rendered page by counting the distinct colours on a
 * sampled grid. An unpainted view gives only a few.
 */
#include "window_picture.h"

#include <cstdint>
#include <set>

namespace kestrune::shell::testing {

bool shows_a_page(GdkPixbuf* picture) {
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  std::set<std::uint32_t> colours;
  // Every second pixel of every second row is sampled. Only the first three channels are packed,
  // so any alpha is ignored.
  for (int y = 0; y < gdk_pixbuf_get_height(picture); y += 2) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); x += 2) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return colours.size() > 8;
}

}  // namespace kestrune::shell::testing
