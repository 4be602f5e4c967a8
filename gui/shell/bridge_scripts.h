#pragma once
// The shell's own scripts, kept as .js files beside this header and embedded at build time.
#include <string_view>

namespace kestrune::shell {

// bridge.js: injected at document start into every page; defines window.__KESTRUNE__.
// Followed by a NUL.
std::string_view bridge_script();

// delivery.js: the body of the function the shell calls to hand a reply or an event to
// the page. Followed by a NUL.
std::string_view delivery_script();

}  // namespace kestrune::shell
