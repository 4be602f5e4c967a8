#include "ibkr/order_update_pairing.h"

#include "ibkr/order_from_tws.h"

namespace kestrune::ibkr {

std::optional<model::Order> OrderUpdatePairing::take(const tws::Reply& update) {
  if (const auto* open = std::get_if<tws::OpenOrder>(&update)) {
    m_open_orders_by_id.insert_or_assign(open->order_id, *open);
    const auto status = m_statuses_by_id.find(open->order_id);
    return order_from_tws(*open, status == m_statuses_by_id.end() ? nullptr : &status->second);
  }
  if (const auto* status = std::get_if<tws::OrderStatus>(&update)) {
    m_statuses_by_id.insert_or_assign(status->order_id, *status);
    const auto open = m_open_orders_by_id.find(status->order_id);
    if (open == m_open_orders_by_id.end()) return std::nullopt;
    return order_from_tws(open->second, status);
  }
  return std::nullopt;
}

}  // namespace kestrune::ibkr
