#pragma once
// One TWS execution as the fill it made, for the close watch.
#include <optional>
#include <string>

#include "broker/event.h"
#include "tws/replies.h"

namespace kestrune::ibkr {

// `current_account` stands in when the execution names no account of its own. None for an
// execution whose side or filled quantity cannot be read: its order's statuses still count.
std::optional<broker::event::Execution> execution_from_tws(const tws::ExecutionData& execution,
                                                           const std::string& current_account);

}  // namespace kestrune::ibkr
