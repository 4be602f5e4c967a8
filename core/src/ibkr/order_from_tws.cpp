/*
 * Converts one TWS open-order report, with or without its latest status report, into a
 * model::Order. Type and time-in-force codes are translated, and the side collapses to BUY or
 * SELL. The status comes from the status report when one is given, otherwise from the open order's
 * own status text. Filled and remaining quantities and the average price are set only from a
 * status report.
 */
#include "ibkr/order_from_tws.h"

#include <string>
#include <string_view>

#include "ibkr/contract_from_tws.h"
#include "ibkr/order_status.h"
#include "ibkr/tws_order_key.h"

namespace kestrune::ibkr {
namespace {

// Only these four codes are translated; any other order type passes through as TWS wrote it.
std::string order_type_from_tws(const std::string& type) {
  if (type == "MKT") return "MARKET";
  if (type == "LMT") return "LIMIT";
  if (type == "STP") return "STOP";
  if (type == "STP LMT") return "STOP_LIMIT";
  return type;
}

// GTD is kept here even though order_to_tws never sends it. Every other value, including an
// unrecognised one, reads as DAY.
std::string time_in_force_from_tws(std::string_view tif) {
  if (tif == "GTC" || tif == "IOC" || tif == "GTD") return std::string(tif);
  return "DAY";
}

}  // namespace

model::Order order_from_tws(const tws::OpenOrder& order, const tws::OrderStatus* status) {
  model::Order result;
  result.account = order.account;
  result.order_id = std::to_string(order.order_id);
  // An order entered at TWS is keyed by its perm id, so that each keeps a key of its own.
  result.order_chain_id = std::to_string(tws_order_key(order).id);
  result.instrument = order.symbol;
  // Any action other than exactly "BUY" becomes SELL.
  result.side = order.action == "BUY" ? "BUY" : "SELL";
  result.order_type = order_type_from_tws(order.order_type);
  result.tif = time_in_force_from_tws(order.tif);
  // tif and time_in_force always carry the same value.
  result.time_in_force = result.tif;
  result.quantity = order.total_quantity;
  result.limit_price = order.limit_price;
  result.contract = contract_from_tws(order);
  // Without a status, the filled and remaining quantities and the average price keep their
  // defaults.
  if (status == nullptr) {
    result.status = order_status_from_tws(order.status);
    return result;
  }
  result.status = order_status_from_tws(status->status);
  result.filled_quantity = status->filled;
  result.remaining_quantity = status->remaining;
  // Not-a-number compares false, so it stays absent like 0.
  if (status->average_fill_price && *status->average_fill_price > 0) {
    result.average_price = status->average_fill_price;
  }
  return result;
}

}  // namespace kestrune::ibkr
