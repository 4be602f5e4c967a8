#include "order_log/order_log_shutdown.h"

namespace kestrune::order_log {

bool shut_down_order_log(app::GuiState& gui, std::chrono::milliseconds limit) {
  app::OrderLogRelay& relay = *gui.order_log_relay;
  const auto end = app::OrderLogRelay::Clock::now() + limit;
  // Taken out first: what was queued before reaches the logger ahead of its end, and
  // nothing is queued after it.
  gui.order_log_sender.store(std::nullopt);
  // Every logger is told to end, also one whose connect has not stored it yet; they stop
  // writing with a quarter of the limit left: time to name the rows they could not write
  // and to close before the wait ends.
  relay.close_by(end - limit / 4);
  const bool ended = relay.wait_for_all(end);
  // Rows a logger left for a later one that ended without taking them over, and those of a
  // logger that has not named its own yet (however busy the machine): the process ends
  // right after this returns.
  relay.name_unwritten();
  return ended;
}

}  // namespace kestrune::order_log
