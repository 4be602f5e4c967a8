#pragma once
// The commands the page may call, by name, and how each is run.
#include <span>
#include <string_view>

#include "app/argument_reader.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::commands {

using app::ArgumentReader;
using app::CommandContext;
using app::CommandOutcome;

// Decodes the arguments and runs the body; the reply is the body's outcome or the
// decoding failure.
using CommandRunner = CommandOutcome (*)(const CommandContext& context, ArgumentReader& arguments);

struct CommandEntry {
  std::string_view name;
  CommandRunner run;
  // Answered on the dispatching thread, without reading arguments; every other command
  // runs as a task of its own.
  bool answered_at_once = false;
};

// The 21 commands, in the order the names are compared.
std::span<const CommandEntry> command_table();

// The entry whose name equals `name` byte for byte; null when none does.
const CommandEntry* find_command(std::string_view name);

}  // namespace kestrune::commands
