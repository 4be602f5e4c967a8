#pragma once
// The producers' end of one order logger: its channel and what was queued through it.
#include <memory>

#include "app/last_queued_orders.h"
#include "app/order_log_message.h"
#include "broker/channel.h"

namespace kestrune::app {

struct OrderLogSender {
  broker::Sender<OrderLogMessage> channel;
  // Shared by every copy of this sender; a new logger starts with nothing remembered.
  std::shared_ptr<LastQueuedOrders> last_queued = std::make_shared<LastQueuedOrders>();
};

}  // namespace kestrune::app
