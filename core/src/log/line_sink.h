#pragma once
// Where a component's diagnostic lines go. Components take a sink so that tests can read
// the lines whatever the process-wide debug switch says.
#include <functional>
#include <string_view>

namespace kestrune::log {

// Receives one line without its line break; an empty sink drops every line.
using LineSink = std::function<void(std::string_view line)>;

// Standard error while the debug switch is on, else nothing.
const LineSink& debug_line_sink();

}  // namespace kestrune::log
