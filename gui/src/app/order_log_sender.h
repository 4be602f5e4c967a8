#pragma once
// The producers' end of one order logger: its channel and what was queued through it.
#include <memory>

#include "app/last_queued_orders.h"
#include "app/order_log_message.h"
#include "app/order_log_relay.h"
#include "app/unwritten_rows.h"
#include "broker/channel.h"

namespace kestrune::app {

struct OrderLogSender {
  broker::Sender<OrderLogMessage> channel;
  // Shared by every copy of this sender; a new logger starts with nothing remembered.
  std::shared_ptr<LastQueuedOrders> last_queued = std::make_shared<LastQueuedOrders>();
  // The rows sent through it that the logger has not written or named yet; shared with it.
  std::shared_ptr<UnwrittenRows> unwritten = std::make_shared<UnwrittenRows>();
  // The relay the logger joined, where the window's close names what it no longer takes.
  std::shared_ptr<OrderLogRelay> relay = std::make_shared<OrderLogRelay>();
};

}  // namespace kestrune::app
