#include "trading/cancel_order.h"

#include "app/broker_call.h"
#include "trading/broker_reply.h"

namespace kestrune::trading {

app::CommandOutcome cancel_order(const app::CommandContext& context, const app::CancelOrderArgs& args) {
  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  auto account_id = context.gui->state.with(
      [](const std::optional<state::AppState>& state) { return state ? state->current_account_id() : std::nullopt; });
  // An empty id names no account: the cancel would go out for nobody's order.
  if (!account_id || account_id->empty()) return std::unexpected("No account ID available");

  auto cancelled = app::call_broker(context.runtime, std::move(*handle),
                                    [account_id = std::move(*account_id), order_id = args.order_chain_id](
                                        broker::Broker& broker) { return broker.cancel_order(account_id, order_id); });
  if (!cancelled) return std::unexpected(std::move(cancelled.error()));
  return broker_text_reply(*cancelled);
}

}  // namespace kestrune::trading
