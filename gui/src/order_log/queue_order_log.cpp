#include "order_log/queue_order_log.h"

namespace kestrune::order_log {

void queue_order_log(const broker::Sender<app::OrderLogMessage>& sender, const std::string& account_id,
                     const std::vector<model::Order>& orders) {
  if (orders.empty()) return;
  // A send fails only when the logger has ended; the orders are then not logged.
  (void)sender.send(app::OrderLogOrders{account_id, orders});
}

}  // namespace kestrune::order_log
