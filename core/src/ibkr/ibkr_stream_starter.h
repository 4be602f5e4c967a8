#pragma once
// The IBKR start of the event stream: it owns the two subscriptions and second handles to
// the broker record and its shutdown flag, and releases them all if dropped uncalled.
#include <atomic>
#include <memory>

#include "broker/stream_starter.h"
#include "ibkr/event_thread_timings.h"
#include "ibkr/ibkr_broker.h"
#include "log/line_sink.h"

namespace kestrune::ibkr {

// The handles come first so the subscriptions go first: their cancels still reach TWS when
// this holds the last handle to the record and so to the connection.
struct StreamParts {
  std::shared_ptr<IbkrBroker> broker;
  std::shared_ptr<std::atomic<bool>> shutdown;
  std::unique_ptr<OrderUpdateFeed> order_updates;
  std::unique_ptr<PnlFeed> pnl;
};

// Calling it creates the connection's event channel and starts the position polling thread,
// which starts the order stream and P&L threads; it hands back the receiver and the polling
// thread's handle without waiting. The threads write their exit lines to `lines`.
broker::StreamStarter ibkr_stream_starter(StreamParts parts, EventThreadTimings timings, log::LineSink lines);

}  // namespace kestrune::ibkr
