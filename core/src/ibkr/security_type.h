#pragma once
// The type text of a TWS security type code, as symbol suggestions and instruments carry it.
#include <string>
#include <string_view>

namespace kestrune::ibkr {

// Exact, case-sensitive table ("STK" → "Stock", "CASH" → "ForexPair", …); any other code
// as Other("<code>").
std::string security_type_text(std::string_view code);

}  // namespace kestrune::ibkr
