#pragma once
// How producers hand orders to the order logger.
#include <string>
#include <vector>

#include "app/order_log_message.h"
#include "broker/channel.h"
#include "model/order.h"

namespace kestrune::order_log {

// Sends copies of `orders` for `account_id`; an empty list sends nothing. Never blocks, and
// a logger that has ended is ignored.
void queue_order_log(const broker::Sender<app::OrderLogMessage>& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders);

}  // namespace kestrune::order_log
