#include "trading/symbol_lookup.h"

#include <algorithm>

namespace kestrune::trading {

std::optional<std::string> instrument_id_of(const state::AppState& state, std::string_view key) {
  const auto found = std::ranges::find_if(
      state.instruments, [&](const model::Instrument& instrument) { return symbol_matches(instrument.symbol, key); });
  if (found == state.instruments.end()) return std::nullopt;
  return found->id;
}

const model::Position* position_with_symbol(const state::AppState& state, std::string_view key) {
  const auto found = std::ranges::find_if(state.positions, [&](const model::Position& position) {
    return model::is_own_order_stock(position.contract) && symbol_matches(position.symbol, key);
  });
  return found == state.positions.end() ? nullptr : &*found;
}

const model::Position* position_with_symbol_or_code(const state::AppState& state, std::string_view key) {
  const auto found = std::ranges::find_if(state.positions, [&](const model::Position& position) {
    return closing::own_order_position_matches(position, key);
  });
  return found == state.positions.end() ? nullptr : &*found;
}

const model::Position* other_contract_position(const state::AppState& state, std::string_view key) {
  const auto found = std::ranges::find_if(state.positions, [&](const model::Position& position) {
    return !model::is_own_order_stock(position.contract) && closing::position_matches(position, key);
  });
  return found == state.positions.end() ? nullptr : &*found;
}

std::size_t own_order_listings(const state::AppState& state, std::string_view key) {
  return static_cast<std::size_t>(std::ranges::count_if(state.positions, [&](const model::Position& position) {
    return closing::own_order_listing_matches(position, key);
  }));
}

const model::Position* position_of_contract(const state::AppState& state, std::string_view key,
                                            std::int64_t contract_id) {
  const auto found = std::ranges::find_if(state.positions, [&](const model::Position& position) {
    return position.contract && position.contract->contract_id == contract_id &&
           closing::position_matches(position, key);
  });
  return found == state.positions.end() ? nullptr : &*found;
}

}  // namespace kestrune::trading
