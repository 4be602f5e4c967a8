/*
 * Ends the current connection under the connection lock, stopping the event forwarder before the
 * broker is released, then tells the page it is disconnected.
 */
#include <mutex>

#include "app/native_events.h"
#include "connection/connection_commands.h"
#include "connection/connection_teardown.h"

namespace kestrune::connection {

app::CommandOutcome disconnect(const app::CommandContext& context, const app::NoArgs&) {
  const std::lock_guard turn(context.gui->connection_turn);
  // Stopping first means a stream that closes during release finds the stop set and is not
  // reported as lost.
  stop_event_forwarder(*context.gui);
  context.gui->connected.store(false);
  release_connection(context);
  app::emit_connection_status(*context.app, {.connected = false, .account = std::nullopt, .status = "Disconnected"});
  return "null";
}

}  // namespace kestrune::connection
