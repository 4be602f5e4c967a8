#include "startup/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrune::startup {
namespace {

constexpr const char* default_program_name = "kestrune-gui";

std::string program_name(int argc, const char* const* argv) {
  if (argc < 1 || argv[0] == nullptr) return default_program_name;
  std::string name = std::filesystem::path(argv[0]).filename().string();
  return name.empty() ? default_program_name : name;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App parser("Marvolent Kestrune GUI", program_name(argc, argv));
  bool debug = false;
  // No override, so "--debug=1" or "--debug=false" is a usage error rather than a value.
  parser.add_flag("-d,--debug", debug, "Enable debug logging to stderr")->disable_flag_override();
  parser.failure_message([](const CLI::App* app, const CLI::Error& error) {
    return std::string(error.what()) + "\nUsage: " + app->get_name() +
           " [OPTIONS]\nRun with --help for more information.\n";
  });
  try {
    // An empty argument list still parses: the parser needs no program name of its own.
    if (argc > 0) parser.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return {.exit_status = parser.exit(help, out, err)};
  } catch (const CLI::ParseError& error) {
    // The parser's own statuses start at 100; a usage error is 2, as for every command.
    parser.exit(error, out, err);
    return {.exit_status = usage_error_status};
  }
  return {.debug = debug, .exit_status = std::nullopt};
}

std::expected<void, std::string> switch_debug_logging_on() {
  if (::setenv("KESTRUNE_DEBUG", "1", 1) != 0) {
    return std::unexpected("Cannot set KESTRUNE_DEBUG: " + std::error_code(errno, std::generic_category()).message());
  }
  return {};
}

}  // namespace kestrune::startup
