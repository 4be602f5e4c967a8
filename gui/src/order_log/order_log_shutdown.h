#pragma once
// The end of the order log when the window closes. The process ends right after, so every
// logger still running, also one whose connection has ended or is not stored yet, is given
// a little time to write what it still holds; neither a lock on the file nor a long backlog
// holds one past that time, and what none could write is named.
#include <chrono>

#include "app/gui_state.h"

namespace kestrune::order_log {

// Takes the order-log sender out of `gui`, tells every logger that has joined to end and
// sets their deadline, and waits up to `limit` for every logger to end. True when none is left running (also
// when there was none); false when the limit passed first.
bool shut_down_order_log(app::GuiState& gui, std::chrono::milliseconds limit);

}  // namespace kestrune::order_log
