#pragma once
// Cancelling one order and waiting until TWS confirms it.
#include <cstdint>
#include <string>

#include "broker/error.h"
#include "ibkr/tws_api.h"

namespace kestrune::ibkr {

// "Order <id> cancelled" once TWS reports the order Cancelled or ApiCancelled. Replies that
// end without that report (the cancel limit passed, the connection closed) are an error:
// the order may still be working, so a cancel is never reported unconfirmed. A notice that
// TWS refuses the cancel ends the wait at once with that notice.
broker::Result<std::string> cancel_and_confirm(TwsApi& client, std::int32_t order_id);

}  // namespace kestrune::ibkr
