/*
 * Connects the page's short-locate commands to the broker. The destination list is read from the
 * shared account state and needs no connection. Request, accept and decline each build a lambda
 * that captures its arguments by value and hand it to locate_call. locate_call finds the connected
 * broker, runs the lambda through the runtime, and folds the layered failures into one error text.
 */
#include "locates/short_locate_commands.h"

#include "app/broker_call.h"
#include "text/json_writer.h"
#include "text/upper_case.h"

namespace kestrune::locates {
namespace {

// Runs one locate operation of the broker; null on success.
template <class Call>
app::CommandOutcome locate_call(const app::CommandContext& context, Call call) {
  // Without a connection this returns the handle's own error text, and the broker is never called.
  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  const auto done = app::call_broker(context.runtime, std::move(*handle), std::move(call));
  // The outer expected fails when the runtime could not run the call. The inner one carries the
  // broker's refusal, which is returned as its text.
  if (!done) return std::unexpected(done.error());
  if (!*done) return std::unexpected(done->error().text());
  return "null";
}

}  // namespace

app::CommandOutcome get_short_locate_destinations(const app::CommandContext& context, const app::NoArgs&) {
  const auto destinations = context.gui->state.with([](const std::optional<state::AppState>& state) {
    // Returned by value, so the reply below is written after with has returned.
    return state ? state->short_locate_destinations : std::vector<std::string>{};
  });
  std::string reply;
  text::JsonWriter writer(reply);
  writer.begin_array();
  for (const auto& destination : destinations) writer.string(destination);
  writer.end_array();
  return reply;
}

app::CommandOutcome request_short_locate(const app::CommandContext& context, const app::RequestShortLocateArgs& args) {
  return locate_call(
      context, [symbol = text::to_upper_case(args.symbol), quantity = args.quantity, destination = args.destination](
                   broker::Broker& broker) { return broker.request_short_locate(symbol, quantity, destination); });
}

app::CommandOutcome accept_short_locate(const app::CommandContext& context, const app::LocateIdArgs& args) {
  return locate_call(
      context, [locate_id = args.locate_id](broker::Broker& broker) { return broker.accept_short_locate(locate_id); });
}

app::CommandOutcome decline_short_locate(const app::CommandContext& context, const app::LocateIdArgs& args) {
  return locate_call(
      context, [locate_id = args.locate_id](broker::Broker& broker) { return broker.decline_short_locate(locate_id); });
}

}  // namespace kestrune::locates
