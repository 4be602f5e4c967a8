#include "settings/get_config.h"

#include "app/event_payloads.h"
#include "config/credentials.h"
#include "settings/config_payload.h"

namespace kestrune::settings {
namespace {

ConfigPayload payload_of(const std::optional<config::Config>& held, config::Credentials login) {
  ConfigPayload payload;
  payload.username = std::move(login.username);
  payload.password = std::move(login.password);
  if (!held) return payload;
  payload.broker_type = config::broker_type_name(held->broker.broker_type);
  payload.base_url = held->broker.base_url;
  payload.gateway_address = held->broker.gateway_address.value_or("");
  payload.client_id = held->broker.client_id;
  payload.account_id = held->account.id.value_or("");
  payload.allow_live = held->account.allow_live;
  payload.theme = held->theme;
  return payload;
}

}  // namespace

app::CommandOutcome get_config(const app::CommandContext& context, const app::NoArgs&) {
  // The settings stay locked while the store is read, so the payload is built from one
  // moment of them.
  const ConfigPayload payload = context.gui->config.with([&](const std::optional<config::Config>& held) {
    // Nothing saved yet or no store reachable: the dialog shows an empty login.
    auto login = config::load_credentials(context.credentials).value_or(config::Credentials{});
    return payload_of(held, std::move(login));
  });
  return app::json_text_of(payload);
}

}  // namespace kestrune::settings
