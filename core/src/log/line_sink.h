#pragma once
// Where a module's diagnostic lines go. Modules take a sink with one of these defaults, so
// tests can read the lines, and see both sides of the debug switch, which the process reads
// only once.
#include <functional>
#include <string_view>

namespace kestrune::log {

// Receives each line without its line break; an empty sink writes none.
using LineSink = std::function<void(std::string_view)>;

// Standard error, without a time stamp.
const LineSink& stderr_line_sink();

// stderr_line_sink() while the debug switch is on, otherwise the empty sink.
const LineSink& debug_line_sink();

// Hands `line` to `sink` unless the sink is empty.
void write_line(const LineSink& sink, std::string_view line);

}  // namespace kestrune::log
