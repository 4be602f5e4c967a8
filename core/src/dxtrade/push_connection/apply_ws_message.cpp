/*
 * Splits one decoded push message into its events and applies each to the state in order, passing
 * the same line sink to every event.
 */
#include "dxtrade/push_connection/apply_ws_message.h"

#include "dxtrade/push/ws_events.h"

namespace kestrune::dxtrade::push_connection {

void apply_ws_message(state::AppState& state, push::WsMessage message, const state::StateLineSink& lines) {
  for (auto& event : push::ws_message_to_events(std::move(message))) state.apply_event(std::move(event), lines);
}

}  // namespace kestrune::dxtrade::push_connection
