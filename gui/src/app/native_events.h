#pragma once
// The two events that carry the connection and the account state to the page. Callers
// pass their own copy of what they send, so no lock is held while the JSON is written.
#include "app/app_handle.h"
#include "app/event_payloads.h"
#include "state/app_state.h"

namespace kestrune::app {

inline constexpr std::string_view state_update_event = "state-update";
inline constexpr std::string_view connection_status_event = "connection-status";

// At most one state waits for the page (see StateOutbox); a "connection-status" ends the
// run of states before it.
void emit_state_update(AppHandle& app, state::AppState state);
void emit_connection_status(AppHandle& app, const ConnectionStatusPayload& payload);

}  // namespace kestrune::app
