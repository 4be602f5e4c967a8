#pragma once
// The pace of an IBKR connection's event threads; tests shorten it to milliseconds.
#include <chrono>
#include <functional>

namespace kestrune::ibkr {

struct EventThreadTimings {
  // The polling thread sleeps in slices, testing the shutdown flag before each, so that a
  // disconnect ends it within one slice; a cycle is `poll_slices` of them.
  std::chrono::milliseconds poll_slice{1000};
  int poll_slices = 10;
  // The order stream's pause after a take that found nothing.
  std::chrono::milliseconds order_idle_sleep{100};
  // The time each position request is sent, as its report carries it.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace kestrune::ibkr
