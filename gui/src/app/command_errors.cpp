#include "app/command_errors.h"

#include "text/debug_text.h"

namespace kestrune::app {

std::string task_join_error_text(const runtime::JoinError& error) { return "Task join error: " + error.description(); }

std::string command_not_found_text(std::string_view command) {
  // Quoted in the debug form: the name comes from the page and may hold anything.
  return "Command not found: " + text::debug_quoted(command);
}

}  // namespace kestrune::app
