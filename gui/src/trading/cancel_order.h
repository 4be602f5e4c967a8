#pragma once
// Cancels one working order of the current account, named by its order chain id.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::trading {

// The broker's reply text, or an error text: "Not connected" first, then "No account ID
// available". The id reaches the broker as received.
app::CommandOutcome cancel_order(const app::CommandContext& context, const app::CancelOrderArgs& args);

}  // namespace kestrune::trading
