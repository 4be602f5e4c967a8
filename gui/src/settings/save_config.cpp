#include "settings/save_config.h"

#include "config/config_file.h"
#include "config/credentials.h"

namespace kestrune::settings {
namespace {

std::optional<std::string> none_if_empty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The settings the payload describes, with what only the held settings know: the hotkeys
// and the theme. The payload's own theme is not used; the timings return to their defaults.
config::Config config_of(const ConfigPayload& payload, const std::optional<config::Config>& held) {
  config::Config updated;
  const bool ibkr = payload.broker_type == config::broker_type_name(config::BrokerType::Ibkr);
  updated.broker.broker_type = ibkr ? config::BrokerType::Ibkr : config::BrokerType::Dxtrade;
  updated.broker.base_url = payload.base_url;
  updated.broker.gateway_address = none_if_empty(payload.gateway_address);
  updated.broker.client_id = payload.client_id;
  updated.account.id = none_if_empty(payload.account_id);
  updated.account.allow_live = payload.allow_live;
  updated.hotkeys = held ? held->hotkeys : std::vector<config::HotkeyBinding>{};
  updated.theme = held ? held->theme : std::nullopt;
  return updated;
}

}  // namespace

SaveConfigArgs SaveConfigArgs::read(app::ArgumentReader& in) {
  return {.config = in.record<ConfigPayload>("config", ConfigPayload::read)};
}

app::CommandOutcome save_config(const app::CommandContext& context, const SaveConfigArgs& args) {
  const ConfigPayload& payload = args.config;
  if (auto saved = config::save_credentials(context.credentials, payload.username, payload.password); !saved) {
    return std::unexpected("Failed to save credentials: " + saved.error().text());
  }
  // Locked from reading the held hotkeys and theme until the new settings replace them, so
  // a save_theme that comes meanwhile changes the new settings instead of being lost.
  auto stored = context.gui->config.with([&](std::optional<config::Config>& held) -> broker::Result<void> {
    config::Config updated = config_of(payload, held);
    if (auto written = config::write_config(updated); !written) return written;
    held = std::move(updated);
    return {};
  });
  if (!stored) return std::unexpected("Failed to save config: " + stored.error().text());
  context.app->emit(std::string(hotkeys_updated_event), "null");
  return "null";
}

}  // namespace kestrune::settings
