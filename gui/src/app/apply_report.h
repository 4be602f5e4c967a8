#pragma once
// One broker report taken in by the account state and the close watch alike, so that a close
// sized from the state never meets a watch that has seen more or less than the state.
#include "app/gui_state.h"
#include "broker/event.h"
#include "state/app_state.h"

namespace kestrune::app {

// `state` is the value of `gui.state`, whose lock the caller holds. True when the report
// changed what the page shows.
bool apply_report(GuiState& gui, state::AppState& state, broker::BrokerEvent event);

}  // namespace kestrune::app
