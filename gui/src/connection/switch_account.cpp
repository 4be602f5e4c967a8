#include <algorithm>
#include <mutex>
#include <string>

#include "app/broker_call.h"
#include "app/native_events.h"
#include "broker/event.h"
#include "connection/connection_commands.h"
#include "log/line_sink.h"
#include "refresh/refresh.h"
#include "text/debug_text.h"

namespace kestrune::connection {
namespace {

// Without live accounts allowed, only an account that the state lists as paper money may
// be switched to; the first listed account with the id decides.
bool switch_allowed(app::GuiState& gui, const std::string& account_id) {
  const bool allow_live =
      gui.config.with([](const std::optional<config::Config>& config) { return config && config->account.allow_live; });
  if (allow_live) return true;
  return gui.state.with([&account_id](const std::optional<state::AppState>& state) {
    if (!state) return false;
    const auto account = std::ranges::find(state->accounts, account_id, &model::Account::id);
    return account != state->accounts.end() && account->paper_money == true;
  });
}

}  // namespace

app::CommandOutcome switch_account(const app::CommandContext& context, const app::SwitchAccountArgs& args) {
  const std::lock_guard turn(context.gui->connection_turn);
  log::write_line(context.debug_lines,
                  "[gui-switch] switch_account called: target=" + text::line_safe(args.account_id));
  if (!switch_allowed(*context.gui, args.account_id)) {
    return std::unexpected("Blocked: " + args.account_id + " is a live account (enable Allow Live Accounts in config)");
  }
  auto broker = app::connected_broker(*context.gui);
  if (!broker) return std::unexpected(broker.error());

  log::write_line(context.debug_lines, "[gui-switch] calling handle.switch_account...");
  auto joined =
      app::call_broker(context.runtime, std::move(*broker),
                       [account_id = args.account_id](broker::Broker& b) { return b.switch_account(account_id); });
  if (!joined) return std::unexpected(joined.error());
  if (!*joined) {
    log::write_line(context.debug_lines, "[gui-switch] switch failed: " + text::line_safe(joined->error().text()));
    return std::unexpected("Switch failed: " + joined->error().text());
  }
  log::write_line(context.debug_lines, "[gui-switch] switch succeeded");
  // The broker acts for the new account from here on. The state follows at once, so that the
  // account shown and the account traded agree although no stream confirms the switch (TWS
  // never does); a later confirmation finds the account already current.
  context.gui->state.with([&args](std::optional<state::AppState>& state) {
    if (state) state->apply_event(broker::event::AccountSwitched{args.account_id});
  });
  log::write_line(context.debug_lines,
                  "[gui-switch] emitting connection-status for account=" + text::line_safe(args.account_id));
  app::emit_connection_status(*context.app, {.connected = true, .account = args.account_id, .status = "Connected"});
  refresh::refresh_and_push(*context.app, *context.gui, context.runtime);
  return "null";
}

}  // namespace kestrune::connection
