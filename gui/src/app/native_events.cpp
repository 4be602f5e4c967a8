#include "app/native_events.h"

namespace kestrune::app {

void emit_state_update(AppHandle& app, state::AppState state) {
  app.emit(std::string(state_update_event), json_text_of(StateUpdatePayload{std::move(state)}));
}

void emit_connection_status(AppHandle& app, const ConnectionStatusPayload& payload) {
  app.emit(std::string(connection_status_event), json_text_of(payload));
}

}  // namespace kestrune::app
