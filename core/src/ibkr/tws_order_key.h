#pragma once
// What tells TWS's reports of one order apart. TWS reports every order that was not placed
// by this client (one entered at TWS itself) with order id 0, so those are told apart by
// their perm id instead.
#include <compare>
#include <cstdint>

#include "tws/replies.h"

namespace kestrune::ibkr {

struct TwsOrderKey {
  bool by_perm_id = false;
  std::int64_t id = 0;
  friend auto operator<=>(const TwsOrderKey&, const TwsOrderKey&) = default;
};

TwsOrderKey tws_order_key(const tws::OpenOrder& order);
TwsOrderKey tws_order_key(const tws::OrderStatus& status);
TwsOrderKey tws_order_key(const tws::ExecutionData& execution);

}  // namespace kestrune::ibkr
