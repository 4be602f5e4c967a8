#include "closing/session_orders.h"

#include <algorithm>
#include <optional>

#include "closing/order_progress.h"

namespace kestrune::closing {
namespace {

std::optional<std::string> order_key(const model::Order& order) {
  if (order.order_chain_id && !order.order_chain_id->empty()) return order.order_chain_id;
  if (order.order_id && !order.order_id->empty()) return order.order_id;
  return std::nullopt;
}

}  // namespace

std::vector<OrderFill> SessionOrders::record(const std::string& account_id, const std::vector<model::Order>& orders) {
  std::vector<OrderFill> fills;
  for (const model::Order& order : orders) {
    auto key = order_key(order);
    if (!key) continue;
    SessionOrder seen{.account_id = order.account && !order.account->empty() ? *order.account : account_id,
                      .order = order,
                      .most_filled = filled(order)};
    const auto [slot, added] = m_by_key.try_emplace(std::move(*key), m_orders.size());
    const double before = added ? 0.0 : m_orders[slot->second].most_filled;
    if (seen.most_filled > before && order.instrument && (order.side == "BUY" || order.side == "SELL")) {
      const double rise = seen.most_filled - before;
      fills.push_back({.account_id = seen.account_id,
                       .instrument = *order.instrument,
                       .change = order.side == "BUY" ? rise : -rise});
    }
    seen.most_filled = std::max(seen.most_filled, before);
    if (added) {
      m_orders.push_back(std::move(seen));
    } else {
      m_orders[slot->second] = std::move(seen);
    }
  }
  return fills;
}

const model::Order* SessionOrders::find(const std::string& order_id) const {
  const auto found =
      std::ranges::find_if(m_orders, [&](const SessionOrder& seen) { return seen.order.order_id == order_id; });
  if (found != m_orders.end()) return &found->order;
  const auto keyed = m_by_key.find(order_id);
  return keyed == m_by_key.end() ? nullptr : &m_orders[keyed->second].order;
}

}  // namespace kestrune::closing
