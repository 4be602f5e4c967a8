#pragma once
// What the account state knows about a symbol. The key is the trader's symbol upper-cased;
// stored symbols are compared with it byte for byte as they are, and a stored symbol that
// is absent never matches.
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

// The first stock position whose symbol matches; null when none does. Positions of other
// contracts listed under the symbol (an option) are passed over.
const model::Position* position_with_symbol(const state::AppState& state, std::string_view key);

// The first stock position whose symbol or, failing that, position code matches; each
// position is tested both ways before the next. Null when none matches.
const model::Position* position_with_symbol_or_code(const state::AppState& state, std::string_view key);

// Whether a position of a contract other than a stock is listed under the symbol or code.
bool other_contract_listed(const state::AppState& state, std::string_view key);

}  // namespace kestrune::trading
