/*
 * Remembers the last open-order and status report for each order key, so that a report of either
 * kind can be turned into a whole order.
 */
#include "ibkr/order_update_pairing.h"

#include "ibkr/order_from_tws.h"

namespace kestrune::ibkr {

std::optional<model::Order> OrderUpdatePairing::take(const tws::Reply& update) {
  if (const auto* open = std::get_if<tws::OpenOrder>(&update)) {
    const TwsOrderKey key = tws_order_key(*open);
    // Stored before the lookup so that a later status can find it; a newer report of the same
    // order replaces the older one.
    m_open_orders.insert_or_assign(key, *open);
    const auto status = m_statuses.find(key);
    return order_from_tws(*open, status == m_statuses.end() ? nullptr : &status->second);
  }
  if (const auto* status = std::get_if<tws::OrderStatus>(&update)) {
    const TwsOrderKey key = tws_order_key(*status);
    m_statuses.insert_or_assign(key, *status);
    const auto open = m_open_orders.find(key);
    // A status that arrives before its open order is kept for that later report but yields nothing
    // now.
    if (open == m_open_orders.end()) return std::nullopt;
    return order_from_tws(open->second, status);
  }
  return std::nullopt;
}

}  // namespace kestrune::ibkr
