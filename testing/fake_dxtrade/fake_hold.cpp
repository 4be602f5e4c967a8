/*
 * Guards the hold's two flags with one mutex; only reaching the hold is signalled, while the
 * server polls for the release.
 */
#include "fake_dxtrade/fake_hold.h"

namespace kestrune::fake_dxtrade {

void FakeHold::release() {
  std::lock_guard lock(m_mutex);
  m_released = true;
}

bool FakeHold::released() const {
  std::lock_guard lock(m_mutex);
  return m_released;
}

bool FakeHold::wait_until_holding(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // Returns true at once when a request has already reached the hold.
  return m_holding_started.wait_for(lock, timeout, [this] { return m_holding; });
}

void FakeHold::start_holding() {
  {
    std::lock_guard lock(m_mutex);
    m_holding = true;
  }
  m_holding_started.notify_all();
}

}  // namespace kestrune::fake_dxtrade
