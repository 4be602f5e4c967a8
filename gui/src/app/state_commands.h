#pragma once
// The commands that answer from the application itself: the state, the version and the
// closing of the calling window.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::app {

// The StatePayload: the connected flag, the connected broker's type and a copy of the
// state, each read under its own lock. Never fails.
CommandOutcome get_state(const CommandContext& context, const NoArgs& args);

// The build version as a JSON string; answered on the calling thread.
CommandOutcome get_version(const CommandContext& context, const NoArgs& args);

// Asks the calling window to close; null, or an error when that window is gone.
CommandOutcome close_window(const CommandContext& context, const CloseWindowArgs& args);

}  // namespace kestrune::app
