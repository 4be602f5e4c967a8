#pragma once
// The contract of a TWS position, open order or execution, as the system's records keep it.
#include <cstdint>
#include <string>

#include "model/contract.h"

namespace kestrune::ibkr {

// TWS leaves a field empty, or an id 0, when it has no value; such a field is not set.
model::Contract contract_from_tws(std::int64_t con_id, const std::string& sec_type, const std::string& local_symbol,
                                  const std::string& exchange, const std::string& currency);

template <class TwsRecord>
model::Contract contract_from_tws(const TwsRecord& record) {
  return contract_from_tws(record.con_id, record.sec_type, record.local_symbol, record.exchange, record.currency);
}

}  // namespace kestrune::ibkr
