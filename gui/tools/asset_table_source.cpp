/*
 * Builds the C++ source of the asset table from the front-end files. Each file gets a content type
 * from its extension and a Brotli-compressed constant named by its index. An HTML page also gets
 * an array of SHA-256 hashes of its inline scripts, while every script file adds one hash to a
 * list shared by all pages. Definitions and table entries are built in two strings, then emitted
 * after the generated-file opening in this order: definitions, the shared hash array, the asset
 * array, the table and its accessor. A file with an unknown type, or one that fails to compress,
 * stops the whole output with an error naming its path.
 */
#include "tools/asset_table_source.h"

#include <vector>

#include "tools/brotli.h"
#include "tools/cpp_source.h"
#include "tools/html_scripts.h"
#include "tools/script_hash.h"

namespace kestrune::tools {
namespace {

// Emits a constexpr std::array of string_view sized by the list. With no hashes it is a size-0
// array with empty braces, which still compiles.
std::string hash_array(std::string_view name, const std::vector<std::string>& hashes) {
  std::string out =
      "constexpr std::array<std::string_view, " + std::to_string(hashes.size()) + "> " + std::string(name) + "{{\n";
  for (const auto& hash : hashes) out += "    " + string_view_expression(hash) + ",\n";
  return out + "}};\n\n";
}

}  // namespace

std::optional<std::string_view> content_type_for(std::string_view request_path) {
  if (request_path.ends_with(".html")) return "text/html";
  if (request_path.ends_with(".js")) return "text/javascript";
  if (request_path.ends_with(".css")) return "text/css";
  return std::nullopt;
}

std::expected<std::string, std::string> asset_table_source(std::span<const SourceFile> files, std::string_view header,
                                                           std::string_view function) {
  std::string definitions;
  std::string entries;
  std::vector<std::string> script_file_hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    const auto content_type = content_type_for(file.request_path);
    // Only .html, .js and .css paths are accepted; any other file fails the whole table.
    if (!content_type) return std::unexpected("no content type for " + file.request_path);
    const auto stream = brotli_compress(file.content);
    if (!stream) return std::unexpected(stream.error() + " for " + file.request_path);

    // Names come from the index, not the path, so they stay valid identifiers and unique.
    const std::string prefix = "asset_" + std::to_string(i);
    definitions += "constexpr std::string_view " + prefix + "_brotli = " + string_view_expression(*stream) + ";\n\n";
    // "{}" is the empty hash list used by scripts and stylesheets.
    std::string page_hashes = "{}";
    if (*content_type == "text/javascript") {
      script_file_hashes.push_back(script_file_source(file.content));
    } else if (*content_type == "text/html") {
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(file.content)) hashes.push_back(sha256_source(script));
      definitions += hash_array(prefix + "_hashes", hashes);
      page_hashes = prefix + "_hashes";
    }
    // The entry fields, in order, are the path, the content type, the compressed bytes, the
    // uncompressed size and the page hashes.
    entries += "    {" + string_view_expression(file.request_path) + ", " + string_view_expression(*content_type) +
               ", " + prefix + "_brotli, " + std::to_string(file.content.size()) + ", " + page_hashes + "},\n";
  }

  std::string out = generated_file_opening(header);
  out += "#include <array>\n#include <string_view>\n\nnamespace {\n\n";
  out += definitions;
  // Emitted after every definition, because it collects the hashes of every script file seen in
  // the loop.
  out += hash_array("script_file_hashes", script_file_hashes);
  out += "constexpr std::array<kestrune::shell::Asset, " + std::to_string(files.size()) + "> assets{{\n" + entries +
         "}};\n\n";
  out += "constexpr kestrune::shell::AssetTable table{assets, script_file_hashes};\n\n}  // namespace\n\n";
  out += "const kestrune::shell::AssetTable& " + std::string(function) + "() { return table; }\n";
  return out;
}

}  // namespace kestrune::tools
