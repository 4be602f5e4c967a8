#pragma once
// The checks that keep connect from trading on an account the trader did not ask for.
#include <string_view>

#include "broker/error.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::connect {

// The session must be on the configured account once the switch is done: a switch that the
// server refused would otherwise leave orders going to another account. An Http error
// naming both accounts.
broker::Result<void> check_switched_to(const state::AppState& state, std::string_view configured_account);

// Without `allow_live`, only a current account whose paper-money flag is true passes; no
// current account fails as "unknown".
broker::Result<void> check_live_account_guard(const state::AppState& state, bool allow_live);

}  // namespace kestrune::dxtrade::connect
