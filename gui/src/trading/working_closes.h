#pragma once
// How much of a position is already being closed, so that a new close never asks for those
// shares again.
#include <vector>

#include "app/sent_closes.h"
#include "model/order.h"

namespace kestrune::trading {

// The shares of the position `held` (signed) that already work against it: the unfilled
// part of every order on the closing side that is not final, the whole of every close in
// `sent` whose order `orders` does not show, and what those closes filled that the position
// does not show yet (it has moved less, since the oldest of them was sized, than they
// filled). `orders` are the account state's orders of the position's symbol.
double working_closes(double held, const std::vector<model::Order>& orders, const std::vector<app::SentClose>& sent);

}  // namespace kestrune::trading
