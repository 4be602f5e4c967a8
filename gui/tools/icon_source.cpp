/*
 * Turns the 256-pixel image of an .ico file into raw RGBA bytes, then into C++ source.
 * largest_entry checks the file header and the directory length, then returns the bytes of the
 * first entry whose width and height bytes are both 0. icon_rgba decodes those bytes as PNG with a
 * gdk-pixbuf loader and copies the rows without their padding. icon_source wraps the bytes in a
 * generated function that returns a span over a constant array.
 */
#include "tools/icon_source.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

#include "tools/cpp_source.h"

namespace kestrune::tools {
namespace {

// Assembles `width` bytes starting at `at`, lowest first. It has no bounds check, so callers check
// the size first.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// The bytes of the directory entry whose width and height bytes are 0 (meaning 256).
std::expected<std::span<const std::uint8_t>, std::string> largest_entry(std::span<const std::uint8_t> ico) {
  constexpr std::size_t header_size = 6;
  constexpr std::size_t entry_size = 16;
  // The first two bytes must be 0 and the next two must be 1.
  if (ico.size() < header_size || little_endian(ico, 0, 2) != 0 || little_endian(ico, 2, 2) != 1) {
    return std::unexpected("not an icon file");
  }
  const std::size_t count = little_endian(ico, 4, 2);
  // Each entry is 16 bytes after the 6-byte header, so 3 entries need 54 bytes.
  if (ico.size() < header_size + count * entry_size) return std::unexpected("icon directory cut short");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = header_size + i * entry_size;
    if (ico[entry] != 0 || ico[entry + 1] != 0) continue;
    const std::size_t size = little_endian(ico, entry + 8, 4);
    const std::size_t offset = little_endian(ico, entry + 12, 4);
    // Compares size against the room after the offset instead of adding the two, so a large offset
    // plus size cannot wrap around.
    if (offset > ico.size() || size > ico.size() - offset) return std::unexpected("icon image outside the file");
    return ico.subspan(offset, size);
  }
  return std::unexpected("the icon has no 256 x 256 image");
}

}  // namespace

std::expected<std::string, std::string> icon_rgba(std::span<const std::uint8_t> ico) {
  const auto entry = largest_entry(ico);
  if (!entry) return std::unexpected(entry.error());

  // The loader only accepts PNG, so an entry stored in any other format fails to decode. g_autoptr
  // frees the loader and the error on every return.
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  g_autoptr(GError) error = nullptr;
  if (loader == nullptr || !gdk_pixbuf_loader_write(loader, entry->data(), entry->size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error)) {
    return std::unexpected(std::string("cannot decode the 256 x 256 PNG: ") +
                           (error != nullptr ? error->message : "no PNG loader"));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);  // owned by the loader
  // Anything other than icon_size square, four channels of 8 bits is refused, which keeps the copy
  // below exact.
  if (gdk_pixbuf_get_width(pixbuf) != icon_size || gdk_pixbuf_get_height(pixbuf) != icon_size ||
      gdk_pixbuf_get_n_channels(pixbuf) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return std::unexpected("the 256 x 256 image is not 8-bit RGBA of that size");
  }
  const auto row_bytes = static_cast<std::size_t>(icon_size) * 4;
  // The row stride can be larger than 4 bytes per pixel, so rows are copied one by one to drop the
  // padding: 256 × 4 = 1024 bytes a row, 262144 in all.
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(pixbuf));
  std::string rgba;
  rgba.reserve(row_bytes * icon_size);
  for (std::size_t row = 0; row < icon_size; ++row) rgba.append(pixels + row * stride, row_bytes);
  return rgba;
}

std::string icon_source(std::string_view rgba, std::string_view header, std::string_view function) {
  // The span length is rgba.size(), which leaves out the NUL that ends the literal.
  return generated_file_opening(header) + "#include <cstdint>\n#include <span>\n\nstd::span<const std::uint8_t> " +
         std::string(function) + "() {\n  static constexpr char pixels[] = " + bytes_literal(rgba) +
         ";\n  return {reinterpret_cast<const std::uint8_t*>(pixels), " + std::to_string(rgba.size()) + "};\n}\n";
}

}  // namespace kestrune::tools
