#include "ibkr/tws_entered_orders.h"

namespace kestrune::ibkr {

void TwsEnteredOrders::note(const model::Order& order) {
  if (order.order_id != "0" || !order.order_chain_id) return;
  std::lock_guard guard(m_lock);
  m_chain_ids.insert(*order.order_chain_id);
}

bool TwsEnteredOrders::holds(const std::string& order_chain_id) const {
  std::lock_guard guard(m_lock);
  return m_chain_ids.contains(order_chain_id);
}

}  // namespace kestrune::ibkr
