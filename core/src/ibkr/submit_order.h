#pragma once
// Handing one order to TWS under the current account.
#include <string>

#include "broker/error.h"
#include "ibkr/ibkr_broker.h"
#include "tws/requests.h"

namespace kestrune::ibkr {

// Takes the next order id (never given back, also when the send fails) and returns once the
// order is written: "Order <id> submitted". What TWS makes of it arrives as order updates.
broker::Result<std::string> submit_order(const IbkrBroker& broker, const tws::ContractSpec& contract,
                                         tws::OrderSpec order);

}  // namespace kestrune::ibkr
