#include "ibkr/pnl_stream.h"

#include "ibkr/fetch_account_metrics.h"
#include "ibkr/pnl_metrics.h"

namespace kestrune::ibkr {
namespace {

void pnl_stream_loop(std::unique_ptr<PnlFeed> pnl, const IbkrBroker& broker,
                     const broker::Sender<broker::BrokerEvent>& events) {
  // The subscription was opened for this account; it stays the thread's account after a switch.
  const std::string account_id = broker.account_id();
  while (const auto update = pnl->next()) {
    const auto client = broker.current_client();
    if (!client) return;
    auto metrics = metrics_from_pnl(*update, fetch_account_metrics(**client, account_id));
    if (!events.send(broker::event::AccountMetrics{account_id, std::move(metrics)})) return;
  }
}

}  // namespace

void pnl_stream_thread(PnlStreamParts parts, const log::LineSink& lines) {
  pnl_stream_loop(std::move(parts.pnl), *parts.broker, parts.events);
  log::write_line(lines, "[ibkr] P&L stream thread exited");
}

}  // namespace kestrune::ibkr
