#pragma once
// Which order a broker's answer to a new order names, so that the order can be recognised
// when it reaches the account state.
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::trading {

// The order id as the state's orders carry it: the "orderId" member of a dxTrade answer
// (a JSON object), or the number of an IBKR "Order 12 submitted". None when the answer
// names no order.
std::optional<std::string> placed_order_id(std::string_view reply);

}  // namespace kestrune::trading
