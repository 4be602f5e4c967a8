#pragma once
// One TWS order as the system's broker-neutral order record.
#include "model/order.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

// `status` is the latest order status of the same order, when the caller has one; the caller
// pairs them. The chain id is the order id, or the perm id of an order entered at TWS. The
// contract tells an option or future apart from the stock whose symbol TWS lists it under.
model::Order order_from_tws(const tws::OpenOrder& order, const tws::OrderStatus* status);

}  // namespace kestrune::ibkr
