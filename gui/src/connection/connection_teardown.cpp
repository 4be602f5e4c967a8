#include "connection/connection_teardown.h"

namespace kestrune::connection {

void stop_event_forwarder(app::GuiState& gui) {
  gui.stop_flag.with([](std::stop_source& stop) { stop.request_stop(); });
}

void release_connection(const app::CommandContext& context) {
  app::GuiState& gui = *context.gui;
  if (auto broker = gui.broker.load()) {
    // A broker whose disconnect fails or hangs is forgotten all the same.
    (void)context.runtime.run_blocking([broker] { broker->disconnect(); });
  }
  gui.broker.store(nullptr);
  // Nothing can be sent on the ended connection, and the next one reports afresh.
  gui.close_watch.store({});
  gui.order_log_sender.with([](std::optional<app::OrderLogSender>& sender) {
    if (!sender) return;
    // A logger that has ended already cannot take it; nothing is lost by that.
    (void)sender->channel.send(app::OrderLogShutdown{});
    sender.reset();
  });
}

}  // namespace kestrune::connection
