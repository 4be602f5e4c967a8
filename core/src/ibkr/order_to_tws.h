#pragma once
// The system's order fields as a TWS order, the reverse of order_from_tws. Only market and
// limit orders exist here; everything else is refused before anything reaches TWS.
#include <optional>
#include <string_view>

#include "broker/error.h"
#include "tws/requests.h"

namespace kestrune::ibkr {

// BUY only for exactly "BUY", else SELL; "MARKET" (any limit price dropped) or "LIMIT" (a
// price required, any value); "GTC" and "IOC" kept, every other time in force DAY. The
// quantity goes unchanged and the account is left for the caller.
broker::Result<tws::OrderSpec> order_to_tws(std::string_view side, std::string_view order_type, double quantity,
                                            std::optional<double> limit_price, std::string_view time_in_force);

}  // namespace kestrune::ibkr
