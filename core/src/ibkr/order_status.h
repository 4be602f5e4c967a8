#pragma once
// TWS order-status texts in the system's status vocabulary.
#include <string>
#include <string_view>

namespace kestrune::ibkr {

// Exact, case-sensitive table; any other text comes back upper-cased.
std::string order_status_from_tws(std::string_view status);

}  // namespace kestrune::ibkr
