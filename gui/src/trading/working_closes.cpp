#include "trading/working_closes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace kestrune::trading {
namespace {

// The statuses the page shows as final. IBKR orders carry no final flag, only a status.
bool is_final(const model::Order& order) {
  constexpr std::array<std::string_view, 6> final_statuses{"FILLED",   "COMPLETED", "CANCELLED",
                                                           "CANCELED", "REJECTED",  "EXPIRED"};
  return order.status && std::ranges::find(final_statuses, *order.status) != final_statuses.end();
}

// dxTrade writes a sell's quantities negative.
double unfilled(const model::Order& order) {
  if (order.remaining_quantity) return std::fabs(*order.remaining_quantity);
  return std::max(0.0, std::fabs(order.quantity.value_or(0.0)) - std::fabs(order.filled_quantity.value_or(0.0)));
}

const model::Order* order_with_id(const std::vector<model::Order>& orders, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = std::ranges::find(orders, id, &model::Order::order_id);
  return found == orders.end() ? nullptr : &*found;
}

}  // namespace

double working_closes(double held, const std::vector<model::Order>& orders, const std::vector<app::SentClose>& sent) {
  const std::string_view closing_side = held > 0.0 ? "SELL" : "BUY";
  double working = 0.0;
  for (const model::Order& order : orders) {
    if (order.side == closing_side && !is_final(order)) {
      working += unfilled(order);
    }
  }
  if (sent.empty()) return working;

  double filled = 0.0;
  for (const app::SentClose& close : sent) {
    if (const model::Order* shown = order_with_id(orders, close.order_id)) {
      filled += std::fabs(shown->filled_quantity.value_or(0.0));
    } else {
      working += close.quantity;
    }
  }
  const double before = sent.front().position_before;
  const double moved = before > 0.0 ? before - held : held - before;
  return working + std::max(0.0, filled - moved);
}

}  // namespace kestrune::trading
