#pragma once
// The `refresh` command: a refresh awaited, then JSON null.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::refresh {

// Never fails; without a broker it does nothing.
app::CommandOutcome refresh_command(const app::CommandContext& context, const app::NoArgs& args);

}  // namespace kestrune::refresh
