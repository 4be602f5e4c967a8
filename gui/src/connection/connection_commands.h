#pragma once
// The commands that open, end and move the broker connection.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::connection {

// Connects to the broker the settings name, ending any connection held before; starts its
// order logger, refreshes once and starts its event forwarder. Null, or why not.
app::CommandOutcome connect(const app::CommandContext& context, const app::NoArgs& args);

// Ends the connection, if any. Never fails; the last account state stays readable.
app::CommandOutcome disconnect(const app::CommandContext& context, const app::NoArgs& args);

// Moves the connected broker to another listed account, live accounts only when the
// settings allow them.
app::CommandOutcome switch_account(const app::CommandContext& context, const app::SwitchAccountArgs& args);

}  // namespace kestrune::connection
