#pragma once
// Sends one order as the trader specified it, with the instrument id and the position
// effect that the account state knows for its symbol.
#include "app/command_args.h"
#include "app/command_context.h"
#include "app/invocation.h"
#include "trading/order_lines.h"

namespace kestrune::trading {

// The broker's reply text, or an error text. The symbol reaches the broker as typed; its
// upper-cased form only finds the instrument and the position.
app::CommandOutcome place_order(const app::CommandContext& context, const app::PlaceOrderArgs& args);
app::CommandOutcome place_order(const app::CommandContext& context, const app::PlaceOrderArgs& args,
                                const OrderLineSinks& lines);

}  // namespace kestrune::trading
