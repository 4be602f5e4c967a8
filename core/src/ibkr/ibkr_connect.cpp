/*
 * Turns a configuration into a working TWS connection. It opens the client, picks the current
 * account from the login's managed accounts and refuses a live account unless that is allowed. It
 * then reads a snapshot of positions, orders and metrics into a fresh AppState. The order-update
 * and P&L subscriptions open only after the snapshot; they are packed with the broker record and a
 * shared shutdown flag into a stream starter that the caller runs later. Any failure returns an
 * error at once, dropping the client and whatever was opened up to then.
 */
#include "ibkr/ibkr_connect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ibkr/account_from_ibkr_id.h"
#include "ibkr/client_id.h"
#include "ibkr/connect_hint.h"
#include "ibkr/fetch_account_metrics.h"
#include "ibkr/fetch_open_orders.h"
#include "ibkr/fetch_positions.h"
#include "ibkr/ibkr_stream_starter.h"
#include "ibkr/tws_client_api.h"

namespace kestrune::ibkr {
namespace {

// The configured id wins only when this login manages it; otherwise the first managed account is
// used. The list must not be empty, because front() on an empty vector is undefined; ibkr_connect
// rejects an empty list before calling this.
std::string current_account_id(const std::vector<std::string>& managed, const std::optional<std::string>& configured) {
  if (configured && std::ranges::find(managed, *configured) != managed.end()) return *configured;
  return managed.front();
}

state::AppState state_with_accounts(const std::vector<std::string>& managed, const std::string& current) {
  broker::event::Accounts accounts;
  accounts.current_account = account_from_ibkr_id(current);
  for (const auto& id : managed) accounts.available_accounts.push_back(account_from_ibkr_id(id));
  state::AppState state;
  state.apply_event(broker::BrokerEvent{std::move(accounts)});
  return state;
}

// Passes when live trading is allowed, when no current account was set, or when the account is
// known to be paper money. An account whose paper flag is unknown counts as live.
bool guard_passes(const state::AppState& state, bool allow_live) {
  return allow_live || !state.current_account || state.current_account->paper_money.value_or(false);
}

state::SnapshotPositions apply_snapshot(state::AppState& state, TwsApi& client, const std::string& account_id,
                                        const log::LineSink& lines) {
  auto positions = fetch_positions_or_line(client, account_id, lines);
  // A failed fetch and an empty result both leave the state untouched. Only the value returned at
  // the end tells them apart: Reported for any successful fetch, even an empty one, and Unread for
  // a failed one.
  if (positions && !positions->empty()) {
    state.apply_event(broker::BrokerEvent{broker::event::Positions{account_id, std::move(*positions)}});
  }
  // Open orders of every account of the login, all under the current one.
  if (auto orders = fetch_open_orders(client, lines); !orders.empty()) {
    state.apply_event(broker::BrokerEvent{broker::event::Orders{account_id, std::move(orders)}});
  }
  if (auto metrics = fetch_account_metrics(client, account_id)) {
    state.apply_event(broker::BrokerEvent{broker::event::AccountMetrics{account_id, *metrics}});
  }
  return positions ? state::SnapshotPositions::Reported : state::SnapshotPositions::Unread;
}

tws::TwsResult<std::shared_ptr<TwsApi>> open_client(const IbkrConnectSettings& settings, const std::string& address,
                                                    std::int32_t client_id) {
  // A connector given in the settings takes the place of connect_tws_client.
  if (settings.connector) return settings.connector(address, client_id);
  return connect_tws_client(address, client_id, settings.tws);
}

}  // namespace

broker::Result<state::ConnectResult> ibkr_connect(const config::Config& config, const IbkrConnectSettings& settings) {
  // This default is used when the configuration names no gateway address.
  const std::string address = config.broker.gateway_address.value_or("127.0.0.1:4002");
  // take_connect_attempt runs once per call, before the connection is tried, so even a failed
  // attempt takes its turn.
  const std::int32_t client_id = client_id_for(config.broker.client_id, take_connect_attempt());
  const std::string id_text = std::to_string(client_id);
  log::write_line(settings.lines, "[ibkr] connecting to " + address + " with client_id=" + id_text);

  auto client = open_client(settings, address, client_id);
  if (!client) {
    // The hint from connect_hint is appended to TWS's own error text.
    return std::unexpected(broker::BrokerError::config("Failed to connect to TWS/Gateway at " + address +
                                                       " (client_id=" + id_text + "): " + client.error().text +
                                                       connect_hint(client.error().text)));
  }
  log::write_line(settings.lines,
                  "[ibkr] connected successfully (server_version=" + std::to_string((*client)->server_version()) + ")");

  auto managed = (*client)->managed_accounts();
  if (!managed) {
    return std::unexpected(broker::BrokerError::config("Failed to get managed accounts: " + managed.error().text));
  }
  if (managed->empty()) return std::unexpected(broker::BrokerError::config("No managed accounts returned by TWS"));
  const std::string account_id = current_account_id(*managed, config.account.id);

  state::AppState state = state_with_accounts(*managed, account_id);
  // Checked before any snapshot request, so a refused account sees nothing beyond the
  // managed-accounts query. The guard fails only when current_account is set, because a missing
  // account passes it.
  if (!guard_passes(state, config.account.allow_live)) {
    return std::unexpected(
        broker::BrokerError::live_account_guard(state.current_account->id, state.current_account->paper_money));
  }
  const state::SnapshotPositions positions = apply_snapshot(state, **client, account_id, settings.lines);

  // The subscriptions start after the snapshot. If either fails here, the client and any
  // subscription already opened are released with the returned error.
  auto order_updates = (*client)->order_update_stream();
  if (!order_updates) {
    return std::unexpected(
        broker::BrokerError::config("Failed to start order update stream: " + order_updates.error().text));
  }
  auto pnl = (*client)->pnl(account_id, "");
  if (!pnl) return std::unexpected(broker::BrokerError::config("Failed to start P&L stream: " + pnl.error().text));

  // One flag is shared by the broker record and every event thread; the threads stop once it is
  // set.
  auto shutdown = std::make_shared<std::atomic<bool>>(false);
  auto record = std::make_shared<IbkrBroker>(shutdown, std::move(*client), account_id, settings.lines);
  // Orders read in the snapshot are noted on the record before any stream update can arrive.
  for (const model::Order& order : state.orders) record->note_reported(order);
  // Nothing runs yet: the starter holds the parts until the caller invokes it.
  auto starter =
      ibkr_stream_starter(StreamParts{record, std::move(shutdown), std::move(*order_updates), std::move(*pnl)},
                          settings.threads, settings.lines);
  return state::ConnectResult{std::move(state), std::move(record), std::move(starter), positions};
}

}  // namespace kestrune::ibkr
