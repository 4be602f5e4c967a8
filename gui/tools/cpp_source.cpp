#include "tools/cpp_source.h"

#include <cstddef>

namespace kestrune::tools {

std::string generated_file_opening(std::string_view header) {
  return "// Generated at build time by kestrune_embed. Do not edit.\n#include \"" + std::string(header) + "\"\n\n";
}

std::string bytes_literal(std::string_view bytes) {
  constexpr std::size_t bytes_per_line = 40;
  std::string out;
  out.reserve(bytes.size() * 4 + bytes.size() / bytes_per_line * 4 + 4);
  out += '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % bytes_per_line == 0) out += "\"\n    \"";
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
      continue;
    }
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  }
  out += '"';
  return out;
}

std::string string_view_expression(std::string_view bytes) {
  return "std::string_view{" + bytes_literal(bytes) + ", " + std::to_string(bytes.size()) + "}";
}

}  // namespace kestrune::tools
