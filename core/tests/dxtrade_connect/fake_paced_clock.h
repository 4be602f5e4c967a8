#pragma once
// A clock for connects against the fake platform under which a drain reads whatever the
// fake was asked to push before it, however slow the machine. Each reading waits until the
// fake has written everything queued so far (on loopback it is then in the client's receive
// buffer), so no drain's deadline is taken before the frames it should read are there.
// Time otherwise runs as real time, except in the account switch's drain, which lasts a
// fixed number of reads however long each one takes.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string_view>

#include "dxtrade/push_connection/push_settings.h"
#include "fake_dxtrade/fake_dxtrade.h"

namespace kestrune::dxtrade::connect::testing {

class FakePacedClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // `drain` is the connect's switch drain; it reads `reads` times.
  FakePacedClock(const fake_dxtrade::FakeDxTrade& fake, std::chrono::milliseconds drain, int reads)
      : m_fake(fake), m_drain(drain), m_steps(reads + 1), m_switches(fake.request_count(switch_path)) {}

  push_connection::MonotonicClock clock() {
    return [this] { return now(); };
  }

 private:
  static constexpr std::string_view switch_path = "/api/accounts/switch";
  // Guards against a hang only: the fake writes at once unless a script pauses.
  static constexpr std::chrono::seconds played_limit{30};

  TimePoint now() {
    std::lock_guard lock(m_mutex);
    wait_until_fake_played();
    if (m_step < m_steps) {
      ++m_step;
      const TimePoint stepped = m_drain_start + m_drain * m_step / m_steps;
      if (m_step == m_steps) m_offset = stepped - std::chrono::steady_clock::now();
      return stepped;
    }
    const TimePoint real = std::chrono::steady_clock::now() + m_offset;
    // Connect reads no time between sending the switch and taking the drain's deadline, so
    // the first reading after a switch request reached the fake is that deadline.
    if (const std::size_t switches = m_fake.request_count(switch_path); switches > m_switches) {
      m_switches = switches;
      m_drain_start = real;
      m_step = 0;
    }
    return real;
  }

  void wait_until_fake_played() const {
    for (std::size_t index = 0;; ++index) {
      const auto connection = m_fake.push_connection(index, std::chrono::milliseconds(0));
      if (!connection) return;
      connection->wait_until_played(played_limit);
    }
  }

  const fake_dxtrade::FakeDxTrade& m_fake;
  const std::chrono::steady_clock::duration m_drain;
  const int m_steps;
  std::mutex m_mutex;
  std::size_t m_switches;
  int m_step = m_steps;  // m_steps: no switch drain under way
  TimePoint m_drain_start;
  std::chrono::steady_clock::duration m_offset{0};
};

}  // namespace kestrune::dxtrade::connect::testing
