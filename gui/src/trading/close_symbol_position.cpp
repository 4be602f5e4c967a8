#include "trading/close_symbol_position.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/broker_call.h"
#include "text/json_writer.h"
#include "text/real_format.h"
#include "text/upper_case.h"
#include "trading/broker_reply.h"
#include "trading/closing_quantity.h"
#include "trading/order_checks.h"
#include "trading/placed_order_id.h"
#include "trading/symbol_lookup.h"

namespace kestrune::trading {
namespace {

// A close as decided, recorded in the close watch before the broker sees it.
struct PlannedClose {
  closing::CloseKey key;
  // The signed position as looked up, and what held a close of it back.
  double held = 0.0;
  closing::HeldBack held_back;
  double wanted = 0.0;
  double quantity = 0.0;
  std::uint64_t serial = 0;
};

std::string closing_side(double held) { return held > 0.0 ? "SELL" : "BUY"; }

// Shares of orders that work against the position, each order counted once: a sent close
// and a seen order that may be the same one are both held back but named as one.
double working_named_once(const closing::HeldBack& held_back) { return held_back.working - held_back.also_seen; }

// Why nothing is left to close: what works against the position, else the fill it does not
// show yet.
std::string refusal_text(double held, const closing::HeldBack& held_back, const std::string& key) {
  const double working = working_named_once(held_back);
  if (working > 0.0) return closing_side(held) + " " + text::real_plain(working) + " " + key + " working";
  return closing_side(held) + " " + text::real_plain(held_back.unshown_fill) + " " + key + " filled";
}

// What held back the part of a close that was not sent.
std::string held_back_text(const closing::HeldBack& held_back) {
  std::string text;
  const double working = working_named_once(held_back);
  if (working > 0.0) text = text::real_plain(working) + " working";
  if (held_back.unshown_fill > 0.0)
    text += (text.empty() ? "" : ", ") + text::real_plain(held_back.unshown_fill) + " filled";
  return text;
}

// Why the program's own order does not close a position of another contract or listing.
std::string not_closed_here_text(const model::Contract& contract) {
  if (contract.security_type != model::stock_security_type) return std::string(not_a_stock_text);
  return held_in_other_currency_text(contract.currency.value_or(""));
}

// The position a close is for: the caller's row by its contract id, else the first the
// program's own order trades. Refused, with the reason, when the row's, or else the symbol's
// first position, is of another contract or listing, or when the symbol is held in more than
// one listing the order may go to.
std::expected<const model::Position*, std::string> position_to_close(const state::AppState& state,
                                                                     const std::string& key,
                                                                     const app::CloseSymbolPositionArgs& args) {
  const model::Position* position =
      args.contract_id ? position_of_contract(state, key, *args.contract_id) : position_with_symbol_or_code(state, key);
  if (position == nullptr && !args.contract_id) position = other_contract_position(state, key);
  if (position == nullptr) return std::unexpected("No position found for " + args.symbol);
  if (!model::is_own_order_stock(position->contract)) return std::unexpected(not_closed_here_text(*position->contract));
  if (const std::size_t listings = own_order_listings(state, key); listings > 1)
    return std::unexpected(held_in_us_listings_text(listings));
  return position;
}

std::expected<void, std::string> check_price_side(const std::optional<std::string>& price_side) {
  if (!price_side || *price_side == "BUY" || *price_side == "SELL") return {};
  return std::unexpected("Price side must be BUY or SELL");
}

// Looks the position up and takes off what already works against it in one look at the
// state and the close watch, so that both have taken in the same reports. Refused when
// nothing is left; the close is recorded at once, so that a close racing it counts it.
std::expected<PlannedClose, std::string> plan_close(const app::CommandContext& context, const std::string& key,
                                                    const app::CloseSymbolPositionArgs& args) {
  using Planned = std::expected<PlannedClose, std::string>;
  app::GuiState& gui = *context.gui;
  return gui.state.with([&](const std::optional<state::AppState>& state) -> Planned {
    if (!state) return std::unexpected(std::string(app::not_connected_text));
    const auto position = position_to_close(*state, key, args);
    if (!position) return std::unexpected(position.error());
    const double held = (*position)->quantity.value_or(0.0);
    if (held == 0.0) return std::unexpected("Position for " + args.symbol + " has zero quantity");
    const double wanted = closing_quantity(held, args.fraction);
    if (auto checked = check_order_quantity(wanted); !checked) return std::unexpected(std::move(checked.error()));

    closing::CloseKey close_key{.account_id = state->current_account_id().value_or(""), .symbol = key};
    return gui.close_watch.with([&](closing::CloseWatch& watch) -> Planned {
      const closing::HeldBack held_back = watch.held_back(close_key, held, context.settings.unsettled_close_limit);
      const double open = std::fabs(held) - held_back.unshown_fill - held_back.working;
      if (!(open > 0.0)) return std::unexpected(refusal_text(held, held_back, key));
      if (args.price && args.price_side && *args.price_side != closing_side(held))
        return std::unexpected(std::string(priced_for_other_side_text));
      const double quantity = std::min(wanted, open);
      const std::uint64_t serial = watch.add(close_key, quantity);
      return PlannedClose{.key = std::move(close_key),
                          .held = held,
                          .held_back = held_back,
                          .wanted = wanted,
                          .quantity = quantity,
                          .serial = serial};
    });
  });
}

// A close that sends less than asked says so first, with what held the rest back; the
// broker's reply goes along.
app::CommandOutcome reduced_close_reply(const PlannedClose& close, const std::string& broker_reply) {
  std::string reply;
  text::JsonWriter out(reply);
  out.begin_object()
      .key("status")
      .string(closing_side(close.held) + " " + text::real_plain(close.quantity) + " " + close.key.symbol + " sent, " +
              held_back_text(close.held_back))
      .key("reply")
      .string(broker_reply)
      .end_object();
  return reply;
}

}  // namespace

std::string held_in_other_currency_text(std::string_view currency) {
  return "Held in " + std::string(currency) + ", use TWS";
}

std::string held_in_us_listings_text(std::size_t count) {
  return "Held in " + std::to_string(count) + " US listings, use TWS";
}

app::CommandOutcome close_symbol_position(const app::CommandContext& context,
                                          const app::CloseSymbolPositionArgs& args) {
  if (auto price = check_price("Limit price", args.price); !price) return std::unexpected(std::move(price.error()));
  if (auto side = check_price_side(args.price_side); !side) return std::unexpected(std::move(side.error()));
  if (args.security_type && *args.security_type != model::stock_security_type)
    return std::unexpected(std::string(not_a_stock_text));

  std::string key = text::to_upper_case(args.symbol);
  const auto planned = plan_close(context, key, args);
  if (!planned) return std::unexpected(planned.error());
  const auto forget = [&] {
    context.gui->close_watch.with([&](closing::CloseWatch& watch) { watch.forget(planned->key, planned->serial); });
  };

  auto handle = app::connected_broker(*context.gui);
  if (!handle) {
    forget();
    return std::unexpected(std::move(handle.error()));
  }
  auto instrument_id = context.gui->state.with([&](const std::optional<state::AppState>& state) {
    return state ? instrument_id_of(*state, key) : std::nullopt;
  });

  auto placed =
      app::call_broker(context.runtime, std::move(*handle),
                       [symbol = key, side = closing_side(planned->held), quantity = planned->quantity,
                        price = args.price, instrument_id = std::move(instrument_id)](broker::Broker& broker) {
                         return broker.place_order(symbol, side, price ? "LIMIT" : "MARKET", quantity, price,
                                                   std::nullopt, "DAY", "CLOSING", instrument_id);
                       });
  if (placed && !*placed) {
    forget();
    return std::unexpected(placed->error().text());
  }
  // A job that gave no answer may still have reached the broker: its close counts for the
  // limited time, as one whose order is not known.
  context.gui->close_watch.with([&](closing::CloseWatch& watch) {
    watch.taken(planned->key, planned->serial, placed ? placed_order_id(**placed) : std::nullopt);
  });
  if (!placed) return std::unexpected(std::move(placed.error()));
  if (planned->quantity < planned->wanted) return reduced_close_reply(*planned, **placed);
  return broker_text_reply(*placed);
}

}  // namespace kestrune::trading
