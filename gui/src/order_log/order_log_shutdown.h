#pragma once
// The end of the order log when the window closes. The process ends right after, so the
// logger is asked to finish and given a little time to write what it still holds; a lock on
// the file does not hold it past that time.
#include <chrono>

#include "app/gui_state.h"

namespace kestrune::order_log {

// Takes the order-log sender out of `gui`, sends Shutdown and waits up to `limit` for the
// logger to end, which it shows by dropping its receiving end. True when no logger is left
// running (also when there was none); false when the limit passed first.
bool shut_down_order_log(app::GuiState& gui, std::chrono::milliseconds limit);

}  // namespace kestrune::order_log
