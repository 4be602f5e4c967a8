#pragma once
// How producers hand orders to the order logger.
#include <string>
#include <vector>

#include "app/order_log_message.h"
#include "broker/channel.h"
#include "model/order.h"
#include "state/app_state.h"

namespace kestrune::order_log {

// Sends copies of `orders` for `account_id`; an empty list sends nothing. Never blocks, and
// a logger that has ended is ignored.
void queue_order_log(const broker::Sender<app::OrderLogMessage>& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders);

// Queues every order list `state` holds: the current account's, then those it keeps for
// other accounts until one of them becomes current.
void queue_state_orders(const broker::Sender<app::OrderLogMessage>& sender, const state::AppState& state);

}  // namespace kestrune::order_log
