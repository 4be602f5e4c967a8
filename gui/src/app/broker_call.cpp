/*
 * Gives a second reference to the connected broker, or "Not connected" when none is stored.
 */
#include "app/broker_call.h"

namespace kestrune::app {

std::expected<std::shared_ptr<broker::Broker>, std::string> connected_broker(GuiState& gui) {
  auto handle = gui.broker.load();
  if (!handle) return std::unexpected(std::string(not_connected_text));
  return handle;
}

}  // namespace kestrune::app
