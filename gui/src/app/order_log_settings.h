#pragma once
// The order log's timing and bounds. The product uses the defaults; tests shorten them.
#include <chrono>
#include <cstddef>

namespace kestrune::app {

struct OrderLogSettings {
  // How long one write waits for a lock that another connection holds on "orders.db"
  // (another process) before it fails.
  std::chrono::milliseconds busy_timeout{5'000};
  // How long after a failed write the rows it left unwritten are tried again when no
  // message comes first.
  std::chrono::milliseconds retry_interval{1'000};
  // How many unwritten rows are kept at most (at least one); past it the oldest are dropped.
  // Hours of a busy account's order changes, in about 100 MB of memory.
  std::size_t kept_rows_limit = 100'000;
};

}  // namespace kestrune::app
