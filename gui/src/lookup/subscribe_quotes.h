#pragma once
// Asks the broker to stream quotes for some symbols; the quotes arrive later as events.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::lookup {

// Null, or an error text. The list reaches the broker exactly as received.
app::CommandOutcome subscribe_quotes(const app::CommandContext& context, const app::SubscribeQuotesArgs& args);

}  // namespace kestrune::lookup
