/*
 * Filters each pushed list against a per-order-id memory, holding one lock over the whole list so
 * every producer sees settled entries.
 */
#include "app/last_queued_orders.h"

namespace kestrune::app {

std::vector<model::Order> LastQueuedOrders::take_changed(const std::string& account_id,
                                                         const std::vector<model::Order>& orders) {
  std::vector<model::Order> changed;
  const std::lock_guard lock(m_mutex);
  for (const model::Order& order : orders) {
    // Without an id or a version, the order bypasses the map and is returned.
    if (order.order_id && order.version) {
      const auto entry = m_by_order_id.find(*order.order_id);
      if (entry == m_by_order_id.end()) {
        m_by_order_id.emplace(*order.order_id, Queued{account_id, order});
      } else if (entry->second.account_id == account_id && entry->second.order == order) {
        continue;
      } else {
        entry->second = Queued{account_id, order};
      }
    }
    changed.push_back(order);
  }
  return changed;
}

}  // namespace kestrune::app
