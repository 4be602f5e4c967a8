#include "order_log/queue_order_log.h"

#include <cstddef>
#include <utility>

namespace kestrune::order_log {

void queue_order_log(const app::OrderLogSender& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders) {
  std::vector<model::Order> changed = sender.last_queued->take_changed(account_id, orders);
  if (changed.empty()) return;
  const std::size_t count = changed.size();
  // Counted first: the logger may write them before the send returns. They are not logged
  // once the window's close has named the logger's rows (the logger writes nothing more,
  // though it may not have taken the close's end yet, held up in a write), nor when the send
  // fails because the logger has ended or takes nothing more (the close ended it before a
  // connect stored it): the close names them instead of the logger, at once if it has named
  // the rest. Taken off the logger's count first, so none is named twice.
  if (!sender.unwritten->add(count) || !sender.channel.send(app::OrderLogOrders{account_id, std::move(changed)})) {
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
