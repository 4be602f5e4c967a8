#include "settings/save_theme.h"

#include <string_view>

#include "config/config_file.h"

namespace kestrune::settings {
namespace {

// The page's name for the look that needs no theme.
constexpr std::string_view default_theme = "default";

std::optional<std::string> held_theme_of(const std::string& chosen) {
  if (chosen.empty() || chosen == default_theme) return std::nullopt;
  return chosen;
}

}  // namespace

app::CommandOutcome save_theme(const app::CommandContext& context, const app::SaveThemeArgs& args) {
  // Written under the lock, so the file gets the themes in the order memory got them.
  auto stored = context.gui->config.with([&](std::optional<config::Config>& held) -> broker::Result<void> {
    if (!held) return {};
    held->theme = held_theme_of(args.theme);
    return config::write_config(*held);
  });
  if (!stored) return std::unexpected("Failed to save config: " + stored.error().text());
  return "null";
}

}  // namespace kestrune::settings
