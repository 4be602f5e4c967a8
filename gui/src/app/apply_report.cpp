/*
 * Shows each report to the close watch, under its own guard, before moving it into the account
 * state.
 */
#include "app/apply_report.h"

#include <utility>

namespace kestrune::app {

bool apply_report(GuiState& gui, state::AppState& state, broker::BrokerEvent event) {
  gui.close_watch.with([&](closing::CloseWatch& watch) { watch.event_reported(event); });
  return state.apply_event(std::move(event));
}

}  // namespace kestrune::app
