#include "trading/close_symbol_position.h"

#include "app/broker_call.h"
#include "text/upper_case.h"
#include "trading/broker_reply.h"
#include "trading/closing_quantity.h"
#include "trading/order_checks.h"
#include "trading/symbol_lookup.h"

namespace kestrune::trading {
namespace {

// The quantity of the position to close, or why there is nothing to close.
std::expected<double, std::string> held_quantity(const std::optional<state::AppState>& state, const std::string& key,
                                                 const std::string& symbol) {
  if (!state) return std::unexpected(std::string(app::not_connected_text));
  const model::Position* position = position_with_symbol_or_code(*state, key);
  if (position == nullptr) return std::unexpected("No position found for " + symbol);
  const double quantity = position->quantity.value_or(0.0);
  if (quantity == 0.0) return std::unexpected("Position for " + symbol + " has zero quantity");
  return quantity;
}

}  // namespace

app::CommandOutcome close_symbol_position(const app::CommandContext& context,
                                          const app::CloseSymbolPositionArgs& args) {
  if (auto price = check_price("Limit price", args.price); !price) return std::unexpected(std::move(price.error()));

  std::string key = text::to_upper_case(args.symbol);
  const auto held = context.gui->state.with(
      [&](const std::optional<state::AppState>& state) { return held_quantity(state, key, args.symbol); });
  if (!held) return std::unexpected(held.error());

  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  auto instrument_id = context.gui->state.with([&](const std::optional<state::AppState>& state) {
    return state ? instrument_id_of(*state, key) : std::nullopt;
  });

  const double quantity = closing_quantity(*held, args.fraction);
  if (auto checked = check_order_quantity(quantity); !checked) return std::unexpected(std::move(checked.error()));
  auto placed =
      app::call_broker(context.runtime, std::move(*handle),
                       [symbol = std::move(key), side = std::string(*held > 0.0 ? "SELL" : "BUY"), quantity,
                        price = args.price, instrument_id = std::move(instrument_id)](broker::Broker& broker) {
                         return broker.place_order(symbol, side, price ? "LIMIT" : "MARKET", quantity, price,
                                                   std::nullopt, "DAY", "CLOSING", instrument_id);
                       });
  if (!placed) return std::unexpected(std::move(placed.error()));
  return broker_text_reply(*placed);
}

}  // namespace kestrune::trading
