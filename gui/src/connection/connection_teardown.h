#pragma once
// The end of the connection held in GuiState, shared by disconnect and by a connect that
// replaces an earlier connection.
#include "app/command_context.h"

namespace kestrune::connection {

// Sets the current connection's stop flag, so its event forwarder ends at its next check.
void stop_event_forwarder(app::GuiState& gui);

// Lets the broker end its connection (on the pool, awaited), forgets the handle, and sends
// the order logger Shutdown and forgets its sender. A logger still holding rows the file
// refused goes on trying them until the next connection's logger takes them over or the
// window closes.
void release_connection(const app::CommandContext& context);

}  // namespace kestrune::connection
