#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "app/command_errors.h"
#include "app/native_events.h"
#include "config/config_location.h"
#include "connection/connection_commands.h"
#include "connection/connection_teardown.h"
#include "forwarder/forward_broker_events.h"
#include "order_log/order_logger.h"
#include "order_log/queue_order_log.h"
#include "refresh/refresh.h"

namespace kestrune::connection {
namespace {

// The order logger of a new connection, started before anything of the connection is
// stored or announced; it writes once the loggers of earlier connections have ended, and
// those stop writing now. The error is the command's reply.
std::expected<app::OrderLogSender, std::string> start_connection_order_log(const app::CommandContext& context) {
  auto path = config::orders_db_path();
  if (!path) return std::unexpected("Failed to determine DB path: " + path.error().text());
  auto sender = order_log::start_order_logger(*path, context.gui->order_log_relay, context.settings.order_log);
  if (!sender) return std::unexpected("Failed to start order logger: " + sender.error());
  return sender;
}

}  // namespace

app::CommandOutcome connect(const app::CommandContext& context, const app::NoArgs&) {
  app::GuiState& gui = *context.gui;
  const std::lock_guard turn(gui.connection_turn);
  std::optional<config::Config> config = gui.config.load();
  if (!config) return std::unexpected("No config loaded. Press Escape to configure.");

  // The job owns its connector and settings: it may outlive this task when the wait ends.
  app::BrokerConnector connector =
      config->broker.broker_type == config::BrokerType::Ibkr ? context.connectors.ibkr : context.connectors.dxtrade;
  auto joined = context.runtime.run_blocking(
      [connector = std::move(connector), config = std::move(*config)] { return connector(config); });
  if (!joined) return std::unexpected(app::task_join_error_text(joined.error()));
  if (!*joined) return std::unexpected("Connection failed: " + joined->error().text());
  state::ConnectResult connection = std::move(**joined);

  auto order_log_sender = start_connection_order_log(context);
  if (!order_log_sender) {
    // Nothing of the new connection was stored or announced; the one held before stays.
    (void)context.runtime.run_blocking([broker = connection.broker] { broker->disconnect(); });
    return std::unexpected(order_log_sender.error());
  }

  // One connection at a time: the one held before ends here, its forwarder included.
  stop_event_forwarder(gui);
  release_connection(context);

  // The snapshot's orders are logged like every list that follows them.
  order_log::queue_state_orders(*order_log_sender, connection.state);

  auto close_watch =
      closing::CloseWatch::from_snapshot(connection.state, context.settings.close_watch, connection.positions);
  gui.broker.store(connection.broker);
  gui.state.with([&](std::optional<state::AppState>& state) {
    state = connection.state;
    gui.close_watch.store(std::move(close_watch));
  });
  gui.connected.store(true);
  std::stop_source stop;
  gui.stop_flag.store(stop);

  app::emit_connection_status(
      *context.app, {.connected = true, .account = connection.state.current_account_id(), .status = "Connected"});
  app::emit_state_update(*context.app, std::move(connection.state));

  gui.order_log_sender.store(std::move(*order_log_sender));
  refresh::refresh_and_push(*context.app, gui, context.runtime);

  // Not awaited: the forwarder runs for the whole connection. When no thread can be had,
  // the starter is released uncalled and the connection shows no pushes.
  (void)context.runtime.spawn([app = context.app, starter = std::move(connection.starter), gui = context.gui,
                               stop = stop.get_token(), settings = context.settings]() mutable {
    forwarder::forward_broker_events(std::move(app), std::move(starter), std::move(gui), std::move(stop), settings);
  });
  return "null";
}

}  // namespace kestrune::connection
