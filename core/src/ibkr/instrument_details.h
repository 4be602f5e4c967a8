#pragma once
// The instrument record of a US stock, from TWS's contract details.
#include <string>

#include "broker/error.h"
#include "ibkr/tws_api.h"
#include "model/instrument.h"

namespace kestrune::ibkr {

// Built from the first contract-details entry; fails when TWS knows no such stock.
broker::Result<model::Instrument> instrument_details(TwsApi& client, const std::string& symbol);

}  // namespace kestrune::ibkr
