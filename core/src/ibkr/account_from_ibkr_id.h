#pragma once
// A TWS account id as the system's account record.
#include <string>

#include "model/account.h"

namespace kestrune::ibkr {

// Paper money exactly when the id begins with the capital letters "DU".
model::Account account_from_ibkr_id(const std::string& id);

}  // namespace kestrune::ibkr
