#include "app/native_events.h"

#include <atomic>
#include <cstddef>

namespace kestrune::app {

void emit_state_update(AppHandle& app, state::AppState state, StateDelivery delivery) {
  // The state changes little from one event to the next: room for the last text and an
  // eighth more lets the writer fill one buffer instead of growing it a dozen times.
  static std::atomic<std::size_t> last_size{0};
  std::string text;
  text.reserve(last_size.load(std::memory_order_relaxed) / 8 * 9);
  text::JsonWriter writer(text);
  write_json(writer, StateUpdatePayload{std::move(state)});
  last_size.store(text.size(), std::memory_order_relaxed);
  if (delivery == StateDelivery::latest) {
    app.emit_latest(std::string(state_update_event), std::move(text));
  } else {
    app.emit(std::string(state_update_event), std::move(text));
  }
}

void emit_connection_status(AppHandle& app, const ConnectionStatusPayload& payload) {
  app.emit(std::string(connection_status_event), json_text_of(payload));
}

}  // namespace kestrune::app
