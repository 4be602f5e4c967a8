#pragma once
// One message to the order logger: a list of orders to record, or the end of the log.
#include <string>
#include <variant>
#include <vector>

#include "model/order.h"

namespace kestrune::app {

struct OrderLogOrders {
  std::string account_id;
  std::vector<model::Order> orders;
};

struct OrderLogShutdown {};

using OrderLogMessage = std::variant<OrderLogOrders, OrderLogShutdown>;

}  // namespace kestrune::app
