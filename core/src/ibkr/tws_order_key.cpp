#include "ibkr/tws_order_key.h"

namespace kestrune::ibkr {
namespace {

TwsOrderKey key_of(std::int64_t order_id, std::int64_t perm_id) {
  if (order_id == 0) return {.by_perm_id = true, .id = perm_id};
  return {.by_perm_id = false, .id = order_id};
}

}  // namespace

TwsOrderKey tws_order_key(const tws::OpenOrder& order) { return key_of(order.order_id, order.perm_id); }

TwsOrderKey tws_order_key(const tws::OrderStatus& status) { return key_of(status.order_id, status.perm_id); }

TwsOrderKey tws_order_key(const tws::ExecutionData& execution) { return key_of(execution.order_id, execution.perm_id); }

}  // namespace kestrune::ibkr
