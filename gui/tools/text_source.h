#pragma once
// A file carried in the program as a constant text (the shell's own scripts).
#include <string>
#include <string_view>

namespace kestrune::tools {

// The C++ source defining `std::string_view <function>()` (declared in `header`) over the
// content; a NUL follows the viewed bytes, so its data() is also a C string.
std::string text_source(std::string_view content, std::string_view header, std::string_view function);

}  // namespace kestrune::tools
