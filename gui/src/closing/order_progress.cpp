/*
 * Reads how far an order has come from its status and quantities: whether the status counts as
 * final, and how many shares are filled and unfilled. All quantities are taken as magnitudes, so a
 * sell's negative quantities read like a buy's.
 */
#include "closing/order_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace kestrune::closing {

bool is_final(const model::Order& order) {
  constexpr std::array<std::string_view, 6> final_statuses{"FILLED",   "COMPLETED", "CANCELLED",
                                                           "CANCELED", "REJECTED",  "EXPIRED"};
  return order.status && std::ranges::find(final_statuses, *order.status) != final_statuses.end();
}

double unfilled(const model::Order& order) {
  if (order.remaining_quantity) return std::fabs(*order.remaining_quantity);
  // With no remaining quantity, it is the order quantity less what is filled, kept at 0 or above:
  // quantity -100 and filled -40 give 100 - 40 = 60.
  return std::max(0.0, std::fabs(order.quantity.value_or(0.0)) - filled(order));
}

double filled(const model::Order& order) {
  const double reported = std::fabs(order.filled_quantity.value_or(0.0));
  // TWS may send a filled order before the status that carries its fills.
  if (order.status == "FILLED") return std::max(reported, std::fabs(order.quantity.value_or(0.0)));
  return reported;
}

}  // namespace kestrune::closing
