#pragma once
// The application's timings. The product uses the defaults; tests shorten them.
#include <chrono>

#include "app/order_log_settings.h"
#include "closing/close_watch.h"

namespace kestrune::app {

struct AppSettings {
  // The longest wait of the event forwarder for the next event before it looks at its
  // connection's stop flag again.
  std::chrono::milliseconds event_wait{5'000};
  // While broker events come faster than they are applied, the forwarder still sends a
  // "state-update" at least this often.
  std::chrono::milliseconds state_interval{250};
  // How long a close the broker took keeps counting against its position when the account
  // state shows neither its order nor its fill: long enough to span the ten seconds between
  // two IBKR position reports, short enough that a lost push blocks no symbol for good.
  std::chrono::milliseconds unsettled_close_limit{15'000};
  // The order logger of each connection.
  OrderLogSettings order_log{};
  // The close watch of each connection: its clock and how it reads position reports.
  closing::CloseWatchSettings close_watch{};
};

}  // namespace kestrune::app
