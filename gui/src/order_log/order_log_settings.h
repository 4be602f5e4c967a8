#pragma once
// The order log's timing. The product uses the default; tests shorten it.
#include <chrono>

namespace kestrune::order_log {

struct OrderLogSettings {
  // How long one write waits for a lock that another connection holds on "orders.db"
  // (another process, or the logger of an earlier connection) before it fails.
  std::chrono::milliseconds busy_timeout{5'000};
};

}  // namespace kestrune::order_log
