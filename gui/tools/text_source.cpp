/*
 * Writes a C++ source holding the content as a constant char array; the view's length is the
 * content's size, so the literal's final NUL stays outside it.
 */
#include "tools/text_source.h"

#include "tools/cpp_source.h"

namespace kestrune::tools {

std::string text_source(std::string_view content, std::string_view header, std::string_view function) {
  return generated_file_opening(header) + "#include <string_view>\n\nstd::string_view " + std::string(function) +
         "() {\n  static constexpr char text[] = " + bytes_literal(content) + ";\n  return {text, " +
         std::to_string(content.size()) + "};\n}\n";
}

}  // namespace kestrune::tools
