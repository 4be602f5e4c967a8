#pragma once
// The chain ids of the orders entered at TWS itself that the connection reported. Such an
// order's chain id is its perm id, which a cancel must never send as an order id: another
// order may have that id.
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "model/order.h"

namespace kestrune::ibkr {

// Why a cancel of such an order is refused, short enough to read whole in the window's
// status line after the page's "Cancel error: ".
inline constexpr std::string_view entered_at_tws_cancel_text = "entered at TWS, use TWS";

class TwsEnteredOrders {
 public:
  // Keeps the chain id of an order reported with order id 0; other orders change nothing.
  void note(const model::Order& order);
  bool holds(const std::string& order_chain_id) const;

 private:
  mutable std::mutex m_lock;
  std::unordered_set<std::string> m_chain_ids;
};

}  // namespace kestrune::ibkr
