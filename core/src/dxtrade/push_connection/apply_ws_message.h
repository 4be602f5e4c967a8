#pragma once
// One decoded push message applied to an account state, event by event.
#include "dxtrade/push/ws_message.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::push_connection {

// Whether each event changed the state is not asked.
void apply_ws_message(state::AppState& state, push::WsMessage message,
                      const state::StateLineSink& lines = state::default_state_line_sink());

}  // namespace kestrune::dxtrade::push_connection
