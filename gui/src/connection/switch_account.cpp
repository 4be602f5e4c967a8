#include <algorithm>
#include <string>

#include "app/command_errors.h"
#include "app/native_events.h"
#include "connection/connection_commands.h"
#include "refresh/refresh.h"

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

void write_line(const app::CommandContext& context, const std::string& line) {
  if (context.debug_lines) context.debug_lines(line);
}

}  // namespace

app::CommandOutcome switch_account(const app::CommandContext& context, const app::SwitchAccountArgs& args) {
  write_line(context, "[gui-switch] switch_account called: target=" + args.account_id);
  if (!switch_allowed(*context.gui, args.account_id)) {
    return std::unexpected("Blocked: " + args.account_id + " is a live account (enable Allow Live Accounts in config)");
  }
  auto broker = context.gui->broker.load();
  if (!broker) return std::unexpected("Not connected");

  write_line(context, "[gui-switch] calling handle.switch_account...");
  auto joined = context.runtime.run_blocking(
      [broker = std::move(broker), account_id = args.account_id] { return broker->switch_account(account_id); });
  if (!joined) return std::unexpected(app::task_join_error_text(joined.error()));
  if (!*joined) {
    write_line(context, "[gui-switch] switch failed: " + joined->error().text());
    return std::unexpected("Switch failed: " + joined->error().text());
  }
  write_line(context, "[gui-switch] switch succeeded");
  write_line(context, "[gui-switch] emitting connection-status for account=" + args.account_id);
  app::emit_connection_status(*context.app, {.connected = true, .account = args.account_id, .status = "Connected"});
  refresh::refresh_and_push(*context.app, *context.gui, context.runtime);
  return "null";
}

}  // namespace kestrune::connection
