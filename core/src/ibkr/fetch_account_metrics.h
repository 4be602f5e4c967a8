#pragma once
// The account summary of one account, as the system's account metrics.
#include <optional>
#include <string>

#include "ibkr/tws_api.h"
#include "model/account.h"

namespace kestrune::ibkr {

// Never fails: none when the request is refused or no numeric row of the account arrives.
// Rows read before an early end still count.
std::optional<model::AccountMetrics> fetch_account_metrics(TwsApi& client, const std::string& account_id);

}  // namespace kestrune::ibkr
