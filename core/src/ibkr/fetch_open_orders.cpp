/*
 * Reads the open-order feed to its end marker. It keeps the latest status of each order key and
 * converts every open-order message with the status seen so far. A refused request is logged and
 * gives an empty list.
 */
#include "ibkr/fetch_open_orders.h"

#include <map>
#include <variant>

#include "ibkr/order_from_tws.h"
#include "ibkr/tws_order_key.h"

namespace kestrune::ibkr {

std::vector<model::Order> fetch_open_orders(TwsApi& client, const log::LineSink& lines) {
  auto feed = client.all_open_orders();
  if (!feed) {
    log::write_line(lines, "[ibkr] failed to fetch open orders: " + feed.error().text);
    return {};
  }
  std::map<TwsOrderKey, tws::OrderStatus> statuses;
  std::vector<model::Order> orders;
  while (true) {
    auto reply = (*feed)->next();
    // A failed read ends the list just as the end marker does, and the orders read so far are
    // returned.
    if (!reply || std::holds_alternative<tws::OpenOrderEnd>(*reply)) break;
    if (auto* status = std::get_if<tws::OrderStatus>(&*reply)) {
      // Only the newest status of a key is kept; a status that arrives after its order's message
      // does not reach that order.
      statuses.insert_or_assign(tws_order_key(*status), std::move(*status));
    } else if (const auto* order = std::get_if<tws::OpenOrder>(&*reply)) {
      const auto found = statuses.find(tws_order_key(*order));
      // An order with no earlier status is converted with a null status.
      orders.push_back(order_from_tws(*order, found == statuses.end() ? nullptr : &found->second));
    }
  }
  return orders;
}

}  // namespace kestrune::ibkr
