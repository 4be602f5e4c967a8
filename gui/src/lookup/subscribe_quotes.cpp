/*
 * Forwards a quote subscription to the connected broker and reduces its result to JSON null or an
 * error text.
 */
#include "lookup/subscribe_quotes.h"

#include "app/broker_call.h"

namespace kestrune::lookup {

app::CommandOutcome subscribe_quotes(const app::CommandContext& context, const app::SubscribeQuotesArgs& args) {
  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  const auto subscribed =
      app::call_broker(context.runtime, std::move(*handle),
                       [symbols = args.symbols](broker::Broker& broker) { return broker.subscribe_quotes(symbols); });
  if (!subscribed) return std::unexpected(subscribed.error());
  // Only a broker refusal gets the "Subscribe failed: " prefix. Connection and runtime errors pass
  // through unchanged.
  if (!*subscribed) return std::unexpected("Subscribe failed: " + subscribed->error().text());
  return "null";
}

}  // namespace kestrune::lookup
