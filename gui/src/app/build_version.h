#pragma once
// The version of this build, as the window title and the page's version badge show it.
#include <string_view>

namespace kestrune::app {

// "0.9.360 (6059ce93)": the release number and the commit it was built from.
std::string_view build_version();

}  // namespace kestrune::app
