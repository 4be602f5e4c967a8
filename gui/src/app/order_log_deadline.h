#pragma once
// The time by which an order logger is to stop waiting for "orders.db". None while the
// logger runs; set when the window closes, so that a logger waiting for a locked file gives
// up in time to say what it could not write before the process ends.
#include <atomic>
#include <chrono>
#include <limits>

namespace kestrune::app {

class OrderLogDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  void set(Clock::time_point when) { m_ticks.store(when.time_since_epoch().count()); }
  [[nodiscard]] Clock::time_point when() const { return Clock::time_point(Clock::duration(m_ticks.load())); }

 private:
  // Read by the logger's thread while another thread sets it.
  std::atomic<Clock::rep> m_ticks{std::numeric_limits<Clock::rep>::max()};
};

}  // namespace kestrune::app
