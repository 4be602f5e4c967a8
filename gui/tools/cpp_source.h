#pragma once
// Pieces of the generated C++ sources.
#include <string>
#include <string_view>

namespace kestrune::tools {

// The opening of a generated file: a note that it is generated and the include of the
// header that declares what it defines.
std::string generated_file_opening(std::string_view header);

// A string literal (split over lines, adjacent literals) holding exactly these bytes:
// printable ASCII as itself, every other byte (NUL included) as a three-digit octal escape,
// which cannot run into the character after it.
std::string bytes_literal(std::string_view bytes);

// A constant expression of type std::string_view over exactly these bytes.
std::string string_view_expression(std::string_view bytes);

}  // namespace kestrune::tools
