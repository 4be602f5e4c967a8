#include "order_log/order_log_shutdown.h"

#include <string>

#include "log/stderr_line.h"

namespace kestrune::order_log {

bool shut_down_order_log(app::GuiState& gui, std::chrono::milliseconds limit) {
  app::OrderLogRelay& relay = *gui.order_log_relay;
  const auto end = app::OrderLogRelay::Clock::now() + limit;
  // Loggers stop writing with a quarter of the limit left: time to name the rows they could
  // not write and to close before the wait ends.
  relay.close_by(end - limit / 4);
  if (auto sender = gui.order_log_sender.exchange(std::nullopt)) {
    // A logger that has ended already cannot take it; nothing is lost by that.
    (void)sender->channel.send(app::OrderLogShutdown{});
  }
  const bool ended = relay.wait_for_all(end);
  // Rows a logger left for a later one that ended without taking them over.
  if (const std::size_t left = relay.drop_left(); left > 0) {
    log::write_stderr_line("[order-logger] kept rows not written at shutdown: " + std::to_string(left));
  }
  return ended;
}

}  // namespace kestrune::order_log
