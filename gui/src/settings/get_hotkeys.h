#pragma once
// get_hotkeys: the trading hotkeys, which the page reads at start and after hotkeys-updated.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::settings {

// The held settings' hotkeys in their order, as an array of {key, action, quantity,
// price_offset} (absent values null); [] when no settings are held. Never fails.
app::CommandOutcome get_hotkeys(const app::CommandContext& context, const app::NoArgs& args);

}  // namespace kestrune::settings
