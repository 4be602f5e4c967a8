/*
 * Matches stored positions against an upper-cased symbol key, first by symbol or position code,
 * then only for the program's own order stock, then only for positions that carry a contract. Each
 * test builds on the one before it.
 */
#include "closing/position_match.h"

namespace kestrune::closing {

bool symbol_matches(const std::optional<std::string>& stored, std::string_view key) { return stored && *stored == key; }

bool position_matches(const model::Position& position, std::string_view key) {
  return symbol_matches(position.symbol, key) ||
         (position.position_key && symbol_matches(position.position_key->position_code, key));
}

bool own_order_position_matches(const model::Position& position, std::string_view key) {
  return model::is_own_order_stock(position.contract) && position_matches(position, key);
}

bool own_order_listing_matches(const model::Position& position, std::string_view key) {
  return position.contract && own_order_position_matches(position, key);
}

}  // namespace kestrune::closing
