#pragma once
// Symbol search through TWS's matching-symbols lookup.
#include <string>
#include <vector>

#include "broker/broker.h"
#include "ibkr/tws_api.h"

namespace kestrune::ibkr {

// One suggestion per match, in TWS's order, unfiltered; no match is an empty list.
broker::Result<std::vector<broker::SymbolSuggestion>> search_symbols(TwsApi& client, const std::string& query);

}  // namespace kestrune::ibkr
