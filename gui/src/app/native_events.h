#pragma once
// The two events that carry the connection and the account state to the page. Callers
// pass their own copy of what they send, so no lock is held while the JSON is written.
#include "app/app_handle.h"
#include "app/event_payloads.h"
#include "state/app_state.h"

namespace kestrune::app {

inline constexpr std::string_view state_update_event = "state-update";
inline constexpr std::string_view connection_status_event = "connection-status";

// How a state waits for the page.
enum class StateDelivery {
  // Delivered whatever follows: the state after a change the page keeps (orders, positions,
  // accounts) or one whose changes nobody knows.
  each,
  // It changed only values the page shows as they stand now (quotes, metrics): the next
  // state may take its place while it waits.
  latest,
};

void emit_state_update(AppHandle& app, state::AppState state, StateDelivery delivery = StateDelivery::each);
void emit_connection_status(AppHandle& app, const ConnectionStatusPayload& payload);

}  // namespace kestrune::app
