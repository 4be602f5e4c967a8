#include "order_log/queue_order_log.h"

#include <cstddef>
#include <utility>

namespace kestrune::order_log {

void queue_order_log(const app::OrderLogSender& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders) {
  std::vector<model::Order> changed = sender.last_queued->take_changed(account_id, orders);
  if (changed.empty()) return;
  // Counted first: the logger may write them before the send returns.
  sender.unwritten->add(changed.size());
  // A send fails only when the logger has ended or takes nothing more (the window's close
  // ended it before a connect stored it): the orders are not logged, and the close names
  // them instead of the logger. Taken off the logger's count first, so none is named twice.
  const std::size_t count = changed.size();
  if (!sender.channel.send(app::OrderLogOrders{account_id, std::move(changed)})) {
    sender.unwritten->settle(count);
    sender.relay->turn_away(count);
  }
}

void queue_state_orders(const app::OrderLogSender& sender, const state::AppState& state) {
  state.for_each_order_list([&](const std::string& account_id, const std::vector<model::Order>& orders) {
    queue_order_log(sender, account_id, orders);
  });
}

}  // namespace kestrune::order_log
