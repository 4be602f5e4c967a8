#pragma once
// Replacing the push socket after an account switch, so the push channel follows the
// session's new account.
#include <string_view>

#include "broker/error.h"
#include "dxtrade/push_connection/push_settings.h"
#include "dxtrade/push_connection/ws_connect.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::connect {

// The short-locate lists of the old state, for a new snapshot that lacks them.
struct ShortLocateLists {
  std::vector<std::string> destinations;
  std::vector<model::ShortLocateRequest> requests;
};

// Each list goes into the state only where the state's own list is empty; a list the new
// snapshot brought is kept as it is.
void carry_over_short_locates(state::AppState& state, ShortLocateLists saved);

// Closes the old socket (its close line first; the peer's answer is not awaited and a
// failure is ignored), opens a new one with the session's cookies as they are now, and
// carries the short-locate lists over. On failure the old connection is closed and the
// WebSocket error returned.
broker::Result<push_connection::PushConnection> renew_push_socket(push_connection::PushConnection old,
                                                                  std::string_view base_url,
                                                                  std::string_view cookie_header,
                                                                  const push_connection::PushSettings& settings);

}  // namespace kestrune::dxtrade::connect
