#include "ibkr/order_update_stream.h"

#include <thread>
#include <variant>

#include "ibkr/execution_from_tws.h"
#include "ibkr/order_update_pairing.h"

namespace kestrune::ibkr {
namespace {

void order_stream_loop(std::unique_ptr<OrderUpdateFeed> updates, IbkrBroker& broker,
                       const broker::Sender<broker::BrokerEvent>& events, std::atomic<bool>& shutdown,
                       std::chrono::milliseconds idle_sleep) {
  OrderUpdatePairing pairing;
  while (!shutdown.load()) {
    const auto taken = updates->try_next();
    if (!taken) {
      std::this_thread::sleep_for(idle_sleep);
      continue;
    }
    if (!*taken) {
      // TWS closed the connection. Stopping every event thread closes the event stream, which
      // shows the connection as lost; polling on would show the account flat and connected.
      shutdown.store(true);
      return;
    }
    // Read per update, so each event names the account current when its report was taken.
    std::string account_id = broker.account_id();
    if (const auto* execution = std::get_if<tws::ExecutionData>(&**taken)) {
      // An execution is a fill as it happens; its order's status may come later or never.
      auto fill = execution_from_tws(*execution, account_id);
      if (fill && !events.send(std::move(*fill))) return;
      continue;
    }
    auto order = pairing.take(**taken);
    if (order) broker.note_reported(*order);
    if (order && !events.send(broker::event::Orders{std::move(account_id), {std::move(*order)}})) return;
  }
}

}  // namespace

void order_stream_thread(OrderStreamParts parts, std::chrono::milliseconds idle_sleep, const log::LineSink& lines) {
  order_stream_loop(std::move(parts.updates), *parts.broker, parts.events, *parts.shutdown, idle_sleep);
  log::write_line(lines, "[ibkr] order stream thread exited");
}

}  // namespace kestrune::ibkr
