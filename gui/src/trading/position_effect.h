#pragma once
// Whether an order reduces the position it trades against.
#include <optional>
#include <string>

#include "model/position.h"

namespace kestrune::trading {

// "CLOSING" when `position` holds a quantity above 0 and `side` is exactly "SELL", or one
// below 0 and `side` is exactly "BUY"; none otherwise (no position, no or zero quantity,
// a side spelt any other way, an order that adds to the position).
std::optional<std::string> position_effect_of(const model::Position* position, const std::string& side);

}  // namespace kestrune::trading
