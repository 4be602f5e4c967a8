// The build step's pieces: finding inline scripts, hashing them, compressing, decoding the
// icon.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "shell/window_icon.h"
#include "tools/asset_table_source.h"
#include "tools/brotli.h"
#include "tools/html_scripts.h"
#include "tools/icon_source.h"
#include "tools/script_hash.h"

namespace kestrune::tools {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(InlineScripts, TextOfEveryScriptElementWithContentAsTheParserSeesIt) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts;
  };
  const Case cases[] = {
      {"<p>x</p><script>a()</script>", {"a()"}},
      {"<script src=\"main.js\"></script>", {}},
      {"<SCRIPT type=module>a()</Script >", {"a()"}},
      {"<script data-x='>' data-y=\">\">a()</script>", {"a()"}},
      {"<script>\r\na()\rb()\r\n</script>", {"\na()\nb()\n"}},
      {"<!-- <script>no()</script> --><script>yes()</script>", {"yes()"}},
      {"<scripts>no()</scripts><script-x>no()</script-x>", {}},
      {"<script>a('</scripts>')</script/>", {"a('</scripts>')"}},
      {"<script>one()</script><p>x</p><script>\ntwo()\n</script>", {"one()", "\ntwo()\n"}},
      {"<script>unterminated()", {"unterminated()"}},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(ScriptHash, HashSourcesMatchKnownDigests) {
  // The example of the CSP standard, and the empty text.
  EXPECT_EQ(sha256_source("alert('Hello, world.');"), "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='");
  EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(sha256_source("x").size(), 53u);
}

TEST(ScriptHash, ScriptFilesAreHashedInTheirLfForm) {
  EXPECT_EQ(script_file_source("a();\r\nb();\r\n"), sha256_source("a();\nb();\n"));
  EXPECT_EQ(script_file_source("a();\nb();\n"), sha256_source("a();\nb();\n"));
  // Only pairs are line ends of a script file.
  EXPECT_EQ(script_file_source("a\rb\n\r"), sha256_source("a\rb\n\r"));
}

TEST(Brotli, StreamsDecompressToTheBytesTheyWereMadeFrom) {
  const std::string inputs[] = {"", std::string("\0\x01\xff text \xe2\x80\xa8", 11), std::string(100000, 'k')};
  for (const auto& input : inputs) {
    const auto stream = brotli_compress(input);
    ASSERT_TRUE(stream.has_value());
    const shell::Asset asset{"/x.js", "text/javascript", *stream, input.size(), {}};
    EXPECT_EQ(shell::served_bytes(asset), input);
  }
}

TEST(Brotli, ADamagedStreamOrAWrongLengthServesNothing) {
  const std::string input = "function f() { return 1; }\n";
  const auto stream = brotli_compress(input);
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(shell::served_bytes({"/x.js", "text/javascript", *stream, input.size() + 1, {}}), std::nullopt);
  EXPECT_EQ(shell::served_bytes({"/x.js", "text/javascript", *stream, input.size() - 1, {}}), std::nullopt);
  const std::string cut = stream->substr(0, stream->size() / 2);
  EXPECT_EQ(shell::served_bytes({"/x.js", "text/javascript", cut, input.size(), {}}), std::nullopt);
}

TEST(AssetTableSource, RefusesAFileWithoutAContentType) {
  const SourceFile files[] = {{"/index.html", "<p></p>"}, {"/favicon.ico", "\x00"}};
  const auto source = asset_table_source(files, "x.h", "f");
  ASSERT_FALSE(source.has_value());
  EXPECT_NE(source.error().find("/favicon.ico"), std::string::npos);
}

TEST(IconRgba, TheDefaultIconIsThe256ImageOfTheIconGroup) {
  const std::string ico = read_file(KESTRUNE_ICONS_DIR "/icon.ico");
  const auto rgba = icon_rgba(as_bytes(ico));
  ASSERT_TRUE(rgba.has_value()) << rgba.error();
  ASSERT_EQ(rgba->size(), 262144u);

  // The same picture as icons/256x256.png, decoded by another route.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) png = gdk_pixbuf_new_from_file(KESTRUNE_ICONS_DIR "/256x256.png", &error);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(gdk_pixbuf_get_rowstride(png), 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(png)), 262144), *rgba);

  const auto embedded = shell::default_window_icon();
  EXPECT_EQ(embedded.width, 256);
  EXPECT_EQ(embedded.height, 256);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(embedded.rgba.data()), embedded.rgba.size()), *rgba);
}

TEST(IconRgba, RefusesFilesWithoutAUsable256Image) {
  const std::string ico = read_file(KESTRUNE_ICONS_DIR "/icon.ico");
  std::string without_256 = ico;
  without_256[6] = 32;  // the first entry now claims 32 x 32
  without_256[7] = 32;
  std::string outside = ico;
  outside[6 + 12] = '\xff';  // the first entry's offset points past the end
  outside[6 + 15] = '\x7f';
  std::string not_png = ico;
  not_png[6 + 3 * 16] ^= 0x5a;  // the first byte of the 256 image, after the directory
  const std::string cases[] = {"", "not an icon at all", std::string("\0\0\1\0\5\0", 6), without_256, outside, not_png};
  for (const auto& bytes : cases) EXPECT_FALSE(icon_rgba(as_bytes(bytes)).has_value()) << bytes.size();
}

}  // namespace
}  // namespace kestrune::tools
