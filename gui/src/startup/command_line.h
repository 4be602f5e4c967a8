#pragma once
// The program's command line: one switch, -d/--debug, and the parser's own -h/--help.
#include <expected>
#include <optional>
#include <ostream>
#include <string>

namespace kestrune::startup {

// The status of a program ended by a wrong command line.
inline constexpr int usage_error_status = 2;

struct CommandLine {
  bool debug = false;
  // Set when the program is to end at once with this status, its text already written:
  // 0 after the help, usage_error_status after a usage error.
  std::optional<int> exit_status;
};

// Reads the arguments; the help goes to `out`, a usage error and the usage line to `err`.
// The usage line names the file name of argv[0].
CommandLine read_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Sets KESTRUNE_DEBUG to "1". Call while the process has one thread, before anything has
// read the debug switch. Fails with a one-line text when the environment cannot be set.
std::expected<void, std::string> switch_debug_logging_on();

}  // namespace kestrune::startup
