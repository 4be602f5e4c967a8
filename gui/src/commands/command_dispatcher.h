#pragma once
// The shell's command handler. It answers get_version at once and starts every other
// command as a task of its own on the runtime, so the calling thread (the window's main
// loop) never waits for a command and commands reply in whatever order they finish.
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::commands {

using app::CommandContext;
using app::Invocation;

class CommandDispatcher {
 public:
  explicit CommandDispatcher(CommandContext context) : m_context(std::move(context)) {}

  // True when the name is a command; otherwise the reply is the not-found error. Every
  // invocation is replied to exactly once.
  bool dispatch(Invocation invocation);

 private:
  CommandContext m_context;
};

}  // namespace kestrune::commands
