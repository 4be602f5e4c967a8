#include "trading/order_checks.h"

#include <cmath>

#include "text/real_format.h"

namespace kestrune::trading {

std::expected<void, std::string> check_order_quantity(double quantity) {
  if (std::isfinite(quantity) && quantity > 0.0) return {};
  return std::unexpected("Order quantity must be a positive number, got " + text::real_plain(quantity));
}

std::expected<void, std::string> check_price(std::string_view name, std::optional<double> price) {
  if (!price || std::isfinite(*price)) return {};
  return std::unexpected(std::string(name) + " must be a finite number, got " + text::real_plain(*price));
}

}  // namespace kestrune::trading
