#pragma once
// The generated asset table: the front-end files Brotli-compressed under their request
// paths, with the content-security-policy hashes of their scripts.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune::tools {

struct SourceFile {
  std::string request_path;  // "/" + the path inside the front-end folder
  std::string content;       // as written
};

// "text/html", "text/javascript" or "text/css" by the path's extension; nothing for any
// other kind of file.
std::optional<std::string_view> content_type_for(std::string_view request_path);

// The C++ source defining `const kestrune::shell::AssetTable& <function>()` (declared in
// `header`), with the files in the given order. Every script file adds the hash of its LF
// form to the list that applies to every page; every HTML page gets the hashes of its
// inline scripts. HTML is stored as written.
std::expected<std::string, std::string> asset_table_source(std::span<const SourceFile> files, std::string_view header,
                                                           std::string_view function);

}  // namespace kestrune::tools
