#pragma once
// Pairs the open-order and order-status reports of the order-update stream by order (its
// order id, or the perm id of one entered at TWS), so each report can be sent as the whole
// order it changed.
#include <map>
#include <optional>

#include "ibkr/tws_order_key.h"
#include "model/order.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

class OrderUpdatePairing {
 public:
  // Keeps the report and gives the order it changed: every open-order report gives one, a
  // status only once its order's open-order report is known. Other updates give none and
  // change nothing. The last report of each kind and order is kept for the life of the stream.
  std::optional<model::Order> take(const tws::Reply& update);

 private:
  std::map<TwsOrderKey, tws::OpenOrder> m_open_orders;
  std::map<TwsOrderKey, tws::OrderStatus> m_statuses;
};

}  // namespace kestrune::ibkr
