#pragma once
// The order stream thread: every open-order and order-status report of the connection as an
// `Orders` event carrying the one order that changed, under the current account, and every
// execution as an `Execution` event, in the order TWS sent them.
#include <atomic>
#include <chrono>
#include <memory>

#include "broker/channel.h"
#include "broker/event.h"
#include "ibkr/ibkr_broker.h"
#include "ibkr/order_update_feed.h"
#include "log/line_sink.h"

namespace kestrune::ibkr {

// Released in reverse order: the feed first, the broker record last.
struct OrderStreamParts {
  std::shared_ptr<IbkrBroker> broker;
  std::shared_ptr<std::atomic<bool>> shutdown;
  broker::Sender<broker::BrokerEvent> events;
  std::unique_ptr<OrderUpdateFeed> updates;
};

// The thread's body. Ends once the shutdown flag is set, a send fails, or the feed ends with
// the connection, which also sets the flag for the other event threads; then writes its exit
// line.
void order_stream_thread(OrderStreamParts parts, std::chrono::milliseconds idle_sleep, const log::LineSink& lines);

}  // namespace kestrune::ibkr
