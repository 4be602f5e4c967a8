/*
 * Builds the contract spec for a US-dollar stock routed through SMART, given only its symbol.
 */
#include "ibkr/stock_contract.h"

namespace kestrune::ibkr {

tws::ContractSpec stock_contract(const std::string& symbol) {
  tws::ContractSpec contract;
  contract.symbol = symbol;
  contract.sec_type = "STK";
  contract.exchange = "SMART";
  contract.currency = "USD";
  return contract;
}

}  // namespace kestrune::ibkr
