/*
 * Judges the state after the switch: the session must be on the configured account, and without
 * allow_live that account must be flagged as paper money.
 */
#include "dxtrade/connect/account_checks.h"

#include <string>

namespace kestrune::dxtrade::connect {

broker::Result<void> check_switched_to(const state::AppState& state, std::string_view configured_account) {
  const auto current = state.current_account_id();
  // An empty current id never equals the configured one, so the error then ends "it is on no
  // account".
  if (current == configured_account) return {};
  return std::unexpected(broker::BrokerError::http("the server did not switch the session to the configured account " +
                                                   std::string(configured_account) + "; it is on " +
                                                   (current ? "account " + *current : std::string("no account"))));
}

broker::Result<void> check_live_account_guard(const state::AppState& state, bool allow_live) {
  if (allow_live) return {};
  if (!state.current_account) return std::unexpected(broker::BrokerError::live_account_guard("unknown", std::nullopt));
  const auto& account = *state.current_account;
  // Only an exact true passes; any other flag fails with the account's id and that flag.
  if (account.paper_money == true) return {};
  return std::unexpected(broker::BrokerError::live_account_guard(account.id, account.paper_money));
}

}  // namespace kestrune::dxtrade::connect
