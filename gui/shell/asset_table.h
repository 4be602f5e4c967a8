#pragma once
// The front-end files carried in the program: a constant table generated at build time
// (gui/tools), looked up by exact request path and decompressed per request.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune::shell {

struct Asset {
  std::string_view path;          // exact request path, "/index.html"
  std::string_view content_type;  // "text/html", "text/javascript" or "text/css"
  std::string_view brotli;        // the stored Brotli stream
  std::size_t served_size;        // length once decompressed
  // For an HTML page, the policy hash sources of its inline scripts.
  std::span<const std::string_view> page_script_hashes;
};

struct AssetTable {
  std::span<const Asset> assets;
  // The policy hash sources of every script file; they apply to every page.
  std::span<const std::string_view> script_file_hashes;

  // The entry whose path equals `path` byte for byte; nothing for any other path.
  const Asset* find(std::string_view path) const;
};

inline bool is_html_page(const Asset& asset) { return asset.content_type == "text/html"; }

// The file as served; nothing when the stored stream does not decompress to exactly
// `served_size` bytes.
std::optional<std::string> served_bytes(const Asset& asset);

}  // namespace kestrune::shell
