/*
 * Builds a TWS order spec from the system's side, type, quantity, limit price and time in force.
 * It fails for any type other than MARKET or LIMIT, and for a LIMIT order without a price.
 */
#include "ibkr/order_to_tws.h"

#include <string>

namespace kestrune::ibkr {
namespace {

std::string tif_to_tws(std::string_view time_in_force) {
  // GTD is not passed on, so it is sent as DAY.
  if (time_in_force == "GTC" || time_in_force == "IOC") return std::string(time_in_force);
  return "DAY";
}

}  // namespace

broker::Result<tws::OrderSpec> order_to_tws(std::string_view side, std::string_view order_type, double quantity,
                                            std::optional<double> limit_price, std::string_view time_in_force) {
  tws::OrderSpec order;
  order.action = side == "BUY" ? "BUY" : "SELL";
  order.total_quantity = quantity;
  // A limit price supplied with a MARKET order is ignored.
  if (order_type == "MARKET") {
    order.order_type = "MKT";
  } else if (order_type == "LIMIT") {
    // Only the presence of a price is checked; zero or negative values pass.
    if (!limit_price) return std::unexpected(broker::BrokerError::config("Limit price required for LIMIT orders"));
    order.order_type = "LMT";
    order.limit_price = limit_price;
  } else {
    return std::unexpected(broker::BrokerError::config("Unsupported order type: " + std::string(order_type)));
  }
  order.tif = tif_to_tws(time_in_force);
  return order;
}

}  // namespace kestrune::ibkr
