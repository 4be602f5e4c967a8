#pragma once
// Diagnostic lines on standard error. Each line is built whole and written with one write
// under a process-wide lock, so lines of different threads never interleave; a failed
// write is ignored.
#include <chrono>
#include <string>
#include <string_view>

namespace kestrune::log {

// "[%Y-%m-%d %H:%M:%S.mmm] " in local time (milliseconds truncated), the message, "\n".
std::string format_debug_line(std::chrono::system_clock::time_point when, std::string_view message);

// The time-stamped line, whatever the debug switch says.
void write_debug_line(std::string_view message);

// The message and a line feed, without a time stamp.
void write_stderr_line(std::string_view message);

}  // namespace kestrune::log
