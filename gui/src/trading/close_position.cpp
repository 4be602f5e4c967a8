#include "trading/close_position.h"

#include "app/broker_call.h"
#include "trading/broker_reply.h"

namespace kestrune::trading {

app::CommandOutcome close_position(const app::CommandContext& context, const app::ClosePositionArgs& args) {
  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  auto closed = app::call_broker(context.runtime, std::move(*handle), [args](broker::Broker& broker) {
    return broker.close_position(args.position_code, args.symbol);
  });
  if (!closed) return std::unexpected(std::move(closed.error()));
  return broker_text_reply(*closed);
}

}  // namespace kestrune::trading
