#pragma once
// save_config: the settings from the page's configuration dialog. The login goes to the
// credential store only; the rest replaces the settings in memory and in the file.
#include <string_view>

#include "app/argument_reader.h"
#include "app/command_context.h"
#include "app/invocation.h"
#include "settings/config_payload.h"

namespace kestrune::settings {

// Tells the page to read the hotkeys again; its payload is JSON null.
inline constexpr std::string_view hotkeys_updated_event = "hotkeys-updated";

struct SaveConfigArgs {
  ConfigPayload config;
  static SaveConfigArgs read(app::ArgumentReader& in);
};

// Stores the login, then writes and holds new settings built from the payload with the
// held hotkeys and theme (none held: no hotkeys, no theme), and emits hotkeys-updated.
// Errors: "Failed to save credentials: " (nothing else changed) or "Failed to save
// config: " (the login stays stored; the held settings and the file are unchanged).
app::CommandOutcome save_config(const app::CommandContext& context, const SaveConfigArgs& args);

}  // namespace kestrune::settings
