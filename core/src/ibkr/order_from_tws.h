#pragma once
// One TWS order as the system's broker-neutral order record.
#include "model/order.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

// `status` is the latest order status of the same order id, when the caller has one; the
// caller pairs them.
model::Order order_from_tws(const tws::OpenOrder& order, const tws::OrderStatus* status);

}  // namespace kestrune::ibkr
