#include "trading/close_symbol_position.h"

#include <algorithm>
#include <cmath>

#include "app/broker_call.h"
#include "text/real_format.h"
#include "text/upper_case.h"
#include "trading/broker_reply.h"
#include "trading/closing_quantity.h"
#include "trading/order_checks.h"
#include "trading/placed_order_id.h"
#include "trading/symbol_lookup.h"
#include "trading/working_closes.h"

namespace kestrune::trading {
namespace {

// The position to close as first looked up, with the state's orders of its symbol.
struct Held {
  double quantity = 0.0;
  std::vector<model::Order> orders;
};

std::expected<Held, std::string> held_position(const std::optional<state::AppState>& state, const std::string& key,
                                               const std::string& symbol) {
  if (!state) return std::unexpected(std::string(app::not_connected_text));
  const model::Position* position = position_with_symbol_or_code(*state, key);
  if (position == nullptr) return std::unexpected("No position found for " + symbol);
  const double quantity = position->quantity.value_or(0.0);
  if (quantity == 0.0) return std::unexpected("Position for " + symbol + " has zero quantity");
  Held held{.quantity = quantity, .orders = {}};
  std::ranges::copy_if(state->orders, std::back_inserter(held.orders),
                       [&](const model::Order& order) { return symbol_matches(order.instrument, key); });
  return held;
}

// A close recorded as sent, and what it may ask for.
struct Reserved {
  double quantity = 0.0;
  std::uint64_t serial = 0;
};

// Takes off what earlier closes already work against the position; refused when nothing is
// left. The close is recorded before the broker sees it, so that a close racing it counts it.
std::expected<Reserved, std::string> reserve_close(const app::CommandContext& context, const std::string& key,
                                                   const std::string& symbol, const Held& held, double wanted) {
  return context.gui->sent_closes.with([&](app::SentCloses& sent) -> std::expected<Reserved, std::string> {
    const auto& live = sent.live(key, app::SentCloses::Clock::now(), context.settings.unsettled_close_limit);
    const double working = working_closes(held.quantity, held.orders, live);
    const double open = std::fabs(held.quantity) - working;
    if (!(open > 0.0)) {
      return std::unexpected("Close of " + symbol + " not sent: " + (held.quantity > 0.0 ? "SELL " : "BUY ") +
                             text::real_plain(working) + " already working");
    }
    const double quantity = std::min(wanted, open);
    return Reserved{.quantity = quantity, .serial = sent.add(key, quantity, held.quantity)};
  });
}

}  // namespace

app::CommandOutcome close_symbol_position(const app::CommandContext& context,
                                          const app::CloseSymbolPositionArgs& args) {
  if (auto price = check_price("Limit price", args.price); !price) return std::unexpected(std::move(price.error()));

  std::string key = text::to_upper_case(args.symbol);
  const auto held = context.gui->state.with(
      [&](const std::optional<state::AppState>& state) { return held_position(state, key, args.symbol); });
  if (!held) return std::unexpected(held.error());

  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  auto instrument_id = context.gui->state.with([&](const std::optional<state::AppState>& state) {
    return state ? instrument_id_of(*state, key) : std::nullopt;
  });

  const double wanted = closing_quantity(held->quantity, args.fraction);
  if (auto checked = check_order_quantity(wanted); !checked) return std::unexpected(std::move(checked.error()));
  const auto reserved = reserve_close(context, key, args.symbol, *held, wanted);
  if (!reserved) return std::unexpected(reserved.error());
  auto placed = app::call_broker(
      context.runtime, std::move(*handle),
      [symbol = key, side = std::string(held->quantity > 0.0 ? "SELL" : "BUY"), quantity = reserved->quantity,
       price = args.price, instrument_id = std::move(instrument_id)](broker::Broker& broker) {
        return broker.place_order(symbol, side, price ? "LIMIT" : "MARKET", quantity, price, std::nullopt, "DAY",
                                  "CLOSING", instrument_id);
      });
  // A job that gave no answer may still have reached the broker: its close counts for the
  // limited time, as one whose order is not known.
  context.gui->sent_closes.with([&](app::SentCloses& sent) {
    if (placed && !*placed) return sent.forget(key, reserved->serial);
    sent.taken(key, reserved->serial, placed ? placed_order_id(**placed) : std::nullopt, app::SentCloses::Clock::now());
  });
  if (!placed) return std::unexpected(std::move(placed.error()));
  return broker_text_reply(*placed);
}

}  // namespace kestrune::trading
