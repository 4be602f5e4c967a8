/*
 * Sends the two page events through the state outbox; only the status payload is turned into JSON
 * text here.
 */
#include "app/native_events.h"

namespace kestrune::app {

void emit_state_update(AppHandle& app, state::AppState state) { app.state_outbox().send_state(app, std::move(state)); }

void emit_connection_status(AppHandle& app, const ConnectionStatusPayload& payload) {
  app.state_outbox().send_run_end(app, std::string(connection_status_event), json_text_of(payload));
}

}  // namespace kestrune::app
