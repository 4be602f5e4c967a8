#pragma once
// The desktop's own command-line tools (xdotool, secret-tool), run without a shell.
#include <string>
#include <vector>

namespace kestrune::e2e {

// Runs /usr/bin/<arguments[0]> with the rest as its arguments and gives its standard
// output; empty when it did not end within a generous limit.
std::string desktop_tool(const std::vector<std::string>& arguments);

}  // namespace kestrune::e2e
