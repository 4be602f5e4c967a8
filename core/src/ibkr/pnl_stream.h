#pragma once
// The P&L stream thread: an `AccountMetrics` event for every P&L update of the account that
// was current at connect, with a fresh account summary of that account.
#include <memory>

#include "broker/channel.h"
#include "broker/event.h"
#include "ibkr/ibkr_broker.h"
#include "ibkr/pnl_feed.h"
#include "log/line_sink.h"

namespace kestrune::ibkr {

// Released in reverse order: the subscription first, the broker record last.
struct PnlStreamParts {
  std::shared_ptr<IbkrBroker> broker;
  broker::Sender<broker::BrokerEvent> events;
  std::unique_ptr<PnlFeed> pnl;
};

// The thread's body. It never looks at the shutdown flag: it ends when the subscription
// yields nothing more (the connection closes once its last client handle is released), when
// an update finds the client slot empty, or when a send fails; then it writes its exit line.
void pnl_stream_thread(PnlStreamParts parts, const log::LineSink& lines);

}  // namespace kestrune::ibkr
