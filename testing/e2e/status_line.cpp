/*
 * Measures the order bar's status line in two ways and compares them. status_text_width lays the
 * text out with Pango in the status line's font and takes its ink width. drawn_status_width
 * locates the window and the SEND button through the accessibility tree, grabs the screen strip to
 * the button's right and measures the span of columns that differ from the background.
 * status_line_shows_whole accepts the text as whole when the two widths are within 2 pixels.
 */
#include "status_line.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <memory>

#include "page_text.h"

namespace kestrune::e2e {
namespace {

// As styles.css gives it for the order bar's status line.
constexpr const char* status_font_families = "JetBrains Mono,Fira Code,SF Mono,Cascadia Code,Consolas,monospace";
// An absolute size in pixels, scaled by PANGO_SCALE when it is set on the font description.
constexpr int status_font_pixels = 11;

// A pixel is ink when a channel differs from the background by more than antialiasing's
// faintest edge.
constexpr int ink_threshold = 40;

}  // namespace

int status_text_width(const std::string& text) {
  const std::unique_ptr<PangoContext, decltype(&g_object_unref)> context{gdk_pango_context_get(), &g_object_unref};
  const std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout{pango_layout_new(context.get()), &g_object_unref};
  PangoFontDescription* font = pango_font_description_from_string(status_font_families);
  pango_font_description_set_absolute_size(font, status_font_pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  PangoRectangle ink;
  // The ink extents, not the logical ones, so the width counts drawn columns only, as
  // drawn_status_width does.
  pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
  return ink.width;
}

std::optional<int> drawn_status_width(pid_t pid) {
  const auto window = window_box(pid);
  const auto send = button_box(pid, "SEND");
  if (!window || !send) return std::nullopt;
  // The strip runs from the button's right edge to the window's right edge, at the button's
  // height. It is empty, giving none, when the button reaches the window's edge.
  const int left = send->x + send->width;
  const int width = window->x + window->width - left;
  if (width <= 0) return std::nullopt;
  g_autoptr(GdkPixbuf) strip =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, send->y, width, send->height);
  if (strip == nullptr) return std::nullopt;
  const int channels = gdk_pixbuf_get_n_channels(strip);
  const int stride = gdk_pixbuf_get_rowstride(strip);
  const guchar* pixels = gdk_pixbuf_read_pixels(strip);
  const auto at = [&](int x, int y) { return pixels + y * stride + x * channels; };
  // The gap after the button, on its middle row, is the background.
  const guchar* background = at(2, send->height / 2);
  const auto column_has_ink = [&](int x) {
    for (int y = 0; y < send->height; ++y) {
      const guchar* pixel = at(x, y);
      for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(pixel[channel] - background[channel]) > ink_threshold) return true;
      }
    }
    return false;
  };
  int first = -1;
  int last = -1;
  for (int x = 2; x < width; ++x) {
    if (!column_has_ink(x)) continue;
    if (first < 0) first = x;
    last = x;
  }
  // For example, ink in columns 10 through 85 gives 76. A strip without ink gives 0.
  return first < 0 ? 0 : last - first + 1;
}

bool status_line_shows_whole(pid_t pid, const std::string& text) {
  const auto drawn = drawn_status_width(pid);
  // A drawn width of 76 passes against a measured 78, but fails against 79.
  return drawn && std::abs(*drawn - status_text_width(text)) <= 2;
}

}  // namespace kestrune::e2e
