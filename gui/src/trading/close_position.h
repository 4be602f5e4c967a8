#pragma once
// Asks the broker to close one position named by its own position code.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::trading {

// The broker's reply text, or an error text. The account state is not consulted; both
// texts reach the broker as received.
app::CommandOutcome close_position(const app::CommandContext& context, const app::ClosePositionArgs& args);

}  // namespace kestrune::trading
