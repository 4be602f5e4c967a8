#include "order_log/order_log_shutdown.h"

#include <thread>

namespace kestrune::order_log {
namespace {

// How often the wait looks whether the logger has ended.
constexpr std::chrono::milliseconds poll_interval{5};

}  // namespace

bool shut_down_order_log(app::GuiState& gui, std::chrono::milliseconds limit) {
  auto sender = gui.order_log_sender.exchange(std::nullopt);
  if (!sender) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A logger waiting for a locked file stops with a quarter of the limit left: time to name
  // the rows it could not write and to close before the wait ends.
  sender->deadline->set(deadline - limit / 4);
  // A send fails once the logger has dropped its receiver. Every send before that is one
  // more Shutdown, which a logger that already stopped reading never sees.
  while (sender->channel.send(app::OrderLogShutdown{})) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll_interval);
  }
  return true;
}

}  // namespace kestrune::order_log
