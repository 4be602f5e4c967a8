#pragma once
// Pairs the open-order and order-status reports of the order-update stream by order id, so
// each report can be sent as the whole order it changed.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/order.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

class OrderUpdatePairing {
 public:
  // Keeps the report and gives the order it changed: every open-order report gives one, a
  // status only once the open order of its id is known. Other updates give none and change
  // nothing. The last report of each kind and id is kept for the life of the stream.
  std::optional<model::Order> take(const tws::Reply& update);

 private:
  std::unordered_map<std::int64_t, tws::OpenOrder> m_open_orders_by_id;
  std::unordered_map<std::int64_t, tws::OrderStatus> m_statuses_by_id;
};

}  // namespace kestrune::ibkr
