#pragma once
// How producers hand orders to the order logger.
#include <string>
#include <vector>

#include "app/order_log_sender.h"
#include "model/order.h"
#include "state/app_state.h"

namespace kestrune::order_log {

// Sends copies of the orders of `orders` for `account_id` that the logger does not have as
// they are: an order whose id, version, content and account equal what was last queued
// through `sender` is left out, and nothing is sent when no order is left. What is sent
// counts as unwritten until the logger writes or names it; what a logger that has ended,
// takes nothing more, or whose rows the window's close has named cannot take is named by
// the close. Never blocks.
void queue_order_log(const app::OrderLogSender& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders);

// Queues every order list `state` holds: the current account's, then those it keeps for
// other accounts until one of them becomes current.
void queue_state_orders(const app::OrderLogSender& sender, const state::AppState& state);

}  // namespace kestrune::order_log
