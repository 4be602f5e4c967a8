#pragma once
// How far an order has come, read the same way for both brokers.
#include "model/order.h"

namespace kestrune::closing {

// A status the orders table shows as final. IBKR orders carry no final flag, only a status.
bool is_final(const model::Order& order);

// The shares still to fill; dxTrade writes a sell's quantities negative.
double unfilled(const model::Order& order);

// The shares filled so far; all of them once its status is FILLED.
double filled(const model::Order& order);

}  // namespace kestrune::closing
