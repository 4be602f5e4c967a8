#pragma once
// An order id as the user's command gives it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune::ibkr {

// At most one leading '+' or '-', then one or more ASCII digits and nothing else, within
// the signed 32-bit range ("042" and "+42" are 42); nothing for any other text.
std::optional<std::int32_t> parse_order_id(std::string_view text);

}  // namespace kestrune::ibkr
