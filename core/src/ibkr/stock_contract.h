#pragma once
// The one contract this adapter trades and looks up: a US stock routed by SMART.
#include <string>

#include "tws/requests.h"

namespace kestrune::ibkr {

// The symbol goes as given: no change of case, no trimming.
tws::ContractSpec stock_contract(const std::string& symbol);

}  // namespace kestrune::ibkr
