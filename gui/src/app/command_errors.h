#pragma once
// Reply texts shared by the commands.
#include <string>
#include <string_view>

#include "runtime/join_error.h"

namespace kestrune::app {

// "Task join error: " and why the job or task gave no result.
std::string task_join_error_text(const runtime::JoinError& error);

// The refusal of a name that is not one of the commands.
std::string command_not_found_text(std::string_view command);

}  // namespace kestrune::app
