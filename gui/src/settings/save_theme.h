#pragma once
// save_theme: the theme chosen with the page's theme key.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"

namespace kestrune::settings {

// Sets the held settings' theme ("" and "default" remove it) and writes the file; without
// held settings it does nothing. On "Failed to save config: " the new theme stays in
// memory, and the next successful write stores it.
app::CommandOutcome save_theme(const app::CommandContext& context, const app::SaveThemeArgs& args);

}  // namespace kestrune::settings
