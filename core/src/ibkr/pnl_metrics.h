#pragma once
// The account metrics sent for one P&L update: the day's figures from the update, the rest
// from a fresh account summary.
#include <optional>

#include "model/account.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

// The summary's own unrealized and realized P&L give way to the update's; a realized P&L
// the update lacks counts as 0.0. Settled funds and the day's open P&L stay absent.
model::AccountMetrics metrics_from_pnl(const tws::Pnl& update, const std::optional<model::AccountMetrics>& summary);

}  // namespace kestrune::ibkr
