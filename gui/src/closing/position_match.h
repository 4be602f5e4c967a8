#pragma once
// Which stored records a trader's symbol names. The key is the symbol upper-cased; stored
// symbols are compared with it byte for byte as they are, and an absent one never matches.
#include <optional>
#include <string>
#include <string_view>

#include "model/position.h"

namespace kestrune::closing {

bool symbol_matches(const std::optional<std::string>& stored, std::string_view key);

// The position's symbol matches, or else its position code does; of whatever contract.
bool position_matches(const model::Position& position, std::string_view key);

// The same for the position the program's own stock order of the symbol trades only: what a
// close sells or buys, and what the close watch follows. TWS lists an option or a future
// under the symbol of its underlying, and a share held in another currency under the symbol
// of its US listing.
bool own_order_position_matches(const model::Position& position, std::string_view key);

// The same for a position that names its contract: one listing of the stock that the
// program's own order may trade. TWS lists a share held in two US listings as two such
// positions, and routes that order to either of them.
bool own_order_listing_matches(const model::Position& position, std::string_view key);

}  // namespace kestrune::closing
