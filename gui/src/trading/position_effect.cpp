#include "trading/position_effect.h"

namespace kestrune::trading {

std::optional<std::string> position_effect_of(const model::Position* position, const std::string& side) {
  if (position == nullptr || !position->quantity) return std::nullopt;
  const double quantity = *position->quantity;
  if ((quantity > 0.0 && side == "SELL") || (quantity < 0.0 && side == "BUY")) return "CLOSING";
  return std::nullopt;
}

}  // namespace kestrune::trading
