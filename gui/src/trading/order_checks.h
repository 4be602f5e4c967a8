#pragma once
// Order values refused before anything reaches the broker. A negative quantity would go
// out as an order in the other direction, and a price that is not finite has no meaning.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::trading {

// A positive finite number, else "Order quantity must be a positive number, got -5".
std::expected<void, std::string> check_order_quantity(double quantity);

// Absent or finite, else e.g. "Limit price must be a finite number, got NaN"; `name` is
// the price's name at the start of a sentence.
std::expected<void, std::string> check_price(std::string_view name, std::optional<double> price);

}  // namespace kestrune::trading
