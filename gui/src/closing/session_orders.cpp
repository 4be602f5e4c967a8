#include "closing/session_orders.h"

#include <algorithm>
#include <optional>

namespace kestrune::closing {
namespace {

std::optional<std::string> order_key(const model::Order& order) {
  if (order.order_chain_id && !order.order_chain_id->empty()) return order.order_chain_id;
  if (order.order_id && !order.order_id->empty()) return order.order_id;
  return std::nullopt;
}

}  // namespace

void SessionOrders::record(const std::string& account_id, const std::vector<model::Order>& orders) {
  for (const model::Order& order : orders) {
    auto key = order_key(order);
    if (!key) continue;
    SessionOrder seen{.account_id = order.account && !order.account->empty() ? *order.account : account_id,
                      .order = order};
    const auto [slot, added] = m_by_key.try_emplace(std::move(*key), m_orders.size());
    if (added) {
      m_orders.push_back(std::move(seen));
    } else {
      m_orders[slot->second] = std::move(seen);
    }
  }
}

const model::Order* SessionOrders::find(const std::string& order_id) const {
  const auto found =
      std::ranges::find_if(m_orders, [&](const SessionOrder& seen) { return seen.order.order_id == order_id; });
  if (found != m_orders.end()) return &found->order;
  const auto keyed = m_by_key.find(order_id);
  return keyed == m_by_key.end() ? nullptr : &m_orders[keyed->second].order;
}

}  // namespace kestrune::closing
