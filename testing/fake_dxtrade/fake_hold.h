#pragma once
// A reply held back until the test releases it, so a test can keep one request in flight
// while others run. A hold also ends at its limit, so a test that never releases it fails
// on its checks instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrune::fake_dxtrade {

class FakeHold {
 public:
  explicit FakeHold(std::chrono::milliseconds limit) : m_limit(limit) {}

  std::chrono::milliseconds limit() const { return m_limit; }

  // Sends every reply held now or later.
  void release();
  bool released() const;

  // Whether a request reached the hold within `timeout`.
  bool wait_until_holding(std::chrono::milliseconds timeout) const;
  // The server's side: a request has reached the hold.
  void start_holding();

 private:
  const std::chrono::milliseconds m_limit;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_holding_started;
  bool m_holding = false;
  bool m_released = false;
};

}  // namespace kestrune::fake_dxtrade
