#include "order_log/order_log_shutdown.h"

#include <string>

#include "log/stderr_line.h"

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
  // Rows a logger left for a later one that ended without taking them over.
  if (const std::size_t left = relay.drop_left(); left > 0) {
    log::write_stderr_line("[order-logger] kept rows not written at shutdown: " + std::to_string(left));
  }
  return ended;
}

}  // namespace kestrune::order_log
