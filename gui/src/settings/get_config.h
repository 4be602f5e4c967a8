#pragma once
// get_config: the settings held in memory, with the login from the credential store.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::settings {

// The ConfigPayload of the held settings (the defaults when none are held) and the stored
// login; both login texts are empty when the store cannot give both. Never fails.
app::CommandOutcome get_config(const app::CommandContext& context, const app::NoArgs& args);

}  // namespace kestrune::settings
