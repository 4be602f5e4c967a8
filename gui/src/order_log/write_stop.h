#pragma once
// Whether an order logger must write no more: a later connection's logger has taken over,
// or the window's close has passed its deadline. Asked between two rows and while a write
// waits for a lock.
#include <functional>

namespace kestrune::order_log {

using WriteStop = std::function<bool()>;

}  // namespace kestrune::order_log
