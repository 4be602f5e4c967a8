#pragma once
// The producers' end of one order logger: its channel, what was queued through it, and the
// logger's deadline.
#include <memory>

#include "app/last_queued_orders.h"
#include "app/order_log_deadline.h"
#include "app/order_log_message.h"
#include "broker/channel.h"

namespace kestrune::app {

struct OrderLogSender {
  broker::Sender<OrderLogMessage> channel;
  // Shared by every copy of this sender; a new logger starts with nothing remembered.
  std::shared_ptr<LastQueuedOrders> last_queued = std::make_shared<LastQueuedOrders>();
  // Shared with the logger's thread.
  std::shared_ptr<OrderLogDeadline> deadline = std::make_shared<OrderLogDeadline>();
};

}  // namespace kestrune::app
