#pragma once
// What the account state knows about a symbol. The key is the trader's symbol upper-cased;
// stored symbols are compared with it byte for byte as they are, and a stored symbol that
// is absent never matches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "closing/position_match.h"
#include "model/position.h"
#include "state/app_state.h"

namespace kestrune::trading {

using closing::symbol_matches;

// The id of the first instrument whose symbol matches; none when there is no such
// instrument or it has no id.
std::optional<std::string> instrument_id_of(const state::AppState& state, std::string_view key);

// The first position of what the program's own stock order trades whose symbol matches; null
// when none does. Positions of other contracts (an option) or listings (a share in CAD)
// listed under the symbol are passed over.
const model::Position* position_with_symbol(const state::AppState& state, std::string_view key);

// The same, whose symbol or, failing that, position code matches; each position is tested
// both ways before the next. Null when none matches.
const model::Position* position_with_symbol_or_code(const state::AppState& state, std::string_view key);

// The first position of another contract or listing than those, listed under the symbol or
// code; null when there is none.
const model::Position* other_contract_position(const state::AppState& state, std::string_view key);

// How many positions listed under the symbol or code are listings the program's own stock
// order may trade (two US listings of a share); positions without a contract are not counted.
std::size_t own_order_listings(const state::AppState& state, std::string_view key);

// The position of the contract `contract_id` listed under the symbol or code; null when none.
const model::Position* position_of_contract(const state::AppState& state, std::string_view key,
                                            std::int64_t contract_id);

}  // namespace kestrune::trading
