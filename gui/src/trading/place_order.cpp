#include "trading/place_order.h"

#include "app/broker_call.h"
#include "text/debug_text.h"
#include "text/real_format.h"
#include "text/upper_case.h"
#include "trading/broker_reply.h"
#include "trading/order_checks.h"
#include "trading/position_effect.h"
#include "trading/symbol_lookup.h"

namespace kestrune::trading {
namespace {

// What the account state adds to the order.
struct StateFacts {
  std::optional<std::string> instrument_id;
  std::optional<std::string> position_effect;
};

std::string order_line(const app::PlaceOrderArgs& args) {
  return "[order] place_order: symbol=" + args.symbol + " side=" + args.side + " type=" + args.order_type +
         " qty=" + text::real_plain(args.quantity) + " price=" + text::debug_text(args.price) +
         " stop=" + text::debug_text(args.stop_price) + " tif=" + args.tif;
}

std::string facts_line(const StateFacts& facts) {
  return "[order] instrument_id=" + text::debug_text(facts.instrument_id) +
         " position_effect=" + text::debug_text(facts.position_effect);
}

std::expected<void, std::string> check_order_values(const app::PlaceOrderArgs& args) {
  if (auto quantity = check_order_quantity(args.quantity); !quantity) return quantity;
  if (auto price = check_price("Limit price", args.price); !price) return price;
  return check_price("Stop price", args.stop_price);
}

}  // namespace

app::CommandOutcome place_order(const app::CommandContext& context, const app::PlaceOrderArgs& args) {
  return place_order(context, args, OrderLineSinks{});
}

app::CommandOutcome place_order(const app::CommandContext& context, const app::PlaceOrderArgs& args,
                                const OrderLineSinks& lines) {
  if (auto checked = check_order_values(args); !checked) return std::unexpected(std::move(checked.error()));
  log::write_line(lines.progress, order_line(args));

  const std::string key = text::to_upper_case(args.symbol);
  const StateFacts facts = context.gui->state.with([&](const std::optional<state::AppState>& state) {
    if (!state) return StateFacts{};
    return StateFacts{instrument_id_of(*state, key), position_effect_of(position_with_symbol(*state, key), args.side)};
  });
  log::write_line(lines.progress, facts_line(facts));

  auto handle = app::connected_broker(*context.gui);
  if (!handle) return std::unexpected(std::move(handle.error()));
  auto placed = app::call_broker(context.runtime, std::move(*handle), [args, facts](broker::Broker& broker) {
    return broker.place_order(args.symbol, args.side, args.order_type, args.quantity, args.price, args.stop_price,
                              args.tif, facts.position_effect, facts.instrument_id);
  });
  if (!placed) return std::unexpected(std::move(placed.error()));

  if (*placed) {
    log::write_line(lines.progress, "[order] success: " + text::line_safe(**placed));
  } else {
    log::write_line(lines.failures, "[order] FAILED: " + text::line_safe(placed->error().text()));
  }
  return broker_text_reply(*placed);
}

}  // namespace kestrune::trading
