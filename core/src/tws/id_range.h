#pragma once
// The ids TWS takes for orders and requests: positive signed 32-bit integers. An id outside
// them is never sent: TWS would refuse it, or read it as another order.
#include <cstdint>
#include <limits>
#include <string>

#include "tws/tws_error.h"

namespace kestrune::tws {

inline constexpr std::int64_t first_id = 1;
inline constexpr std::int64_t last_id = std::numeric_limits<std::int32_t>::max();

constexpr bool is_valid_id(std::int64_t id) { return id >= first_id && id <= last_id; }

// "1..2147483647", for error texts.
std::string id_range_text();

// Refuses an order id outside the range, naming it.
TwsResult<void> check_order_id(std::int64_t order_id);

}  // namespace kestrune::tws
