#pragma once
// A clock for connects against the fake platform under which a drain reads whatever the
// fake was asked to push before it, however slow the machine, while a read made after the
// drain's deadline is late, as on real time.
// Each reading waits until the fake has written everything queued so far (on loopback it is
// then in the client's receive buffer), and time stands still while it waits, so the fake's
// slowness never uses up a drain. Otherwise time is real time: the program's own sleeps and
// waits use it up as they would. In the account switch's drain each reading also moves time
// on by a fixed share of the drain, so a drain far longer than any stall of a busy machine
// still ends after a few quick reads.
#include <gtest/gtest.h>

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

  // `drain` is the connect's switch drain; read at once, it makes `reads` reads. A fake that
  // leaves something queued unplayed for `played_limit` fails the test.
  FakePacedClock(const fake_dxtrade::FakeDxTrade& fake, std::chrono::milliseconds drain, int reads,
                 std::chrono::milliseconds played_limit = std::chrono::seconds(30))
      : m_fake(fake),
        m_drain(drain),
        m_steps(reads + 1),
        m_played_limit(played_limit),
        m_switches(fake.request_count(switch_path)) {}

  push_connection::MonotonicClock clock() {
    return [this] { return now(); };
  }

 private:
  static constexpr std::string_view switch_path = "/api/accounts/switch";

  TimePoint now() {
    std::lock_guard lock(m_mutex);
    const TimePoint asked = std::chrono::steady_clock::now();
    TimePoint time = asked + m_offset;
    // Time stands still while the fake plays.
    wait_until_fake_played();
    m_offset -= std::chrono::steady_clock::now() - asked;
    if (m_step < m_steps) {
      // A reading in the switch's drain: at least its share of the drain has passed.
      ++m_step;
      const TimePoint stepped = m_drain_start + m_drain * m_step / m_steps;
      if (stepped > time) {
        m_offset += stepped - time;
        time = stepped;
      }
      return time;
    }
    // Connect reads no time between sending the switch and taking the drain's deadline, so
    // the first reading after a switch request reached the fake is that deadline.
    if (const std::size_t switches = m_fake.request_count(switch_path); switches > m_switches) {
      m_switches = switches;
      m_drain_start = time;
      m_step = 0;
    }
    return time;
  }

  // Once the fake has stalled the test has failed, and later readings run on without it.
  void wait_until_fake_played() {
    if (m_fake_stalled) return;
    for (std::size_t index = 0;; ++index) {
      const auto connection = m_fake.push_connection(index, std::chrono::milliseconds(0));
      if (!connection) return;
      if (!connection->wait_until_played(m_played_limit)) {
        ADD_FAILURE() << "the fake did not play what it was asked to push on push connection " << index << " within "
                      << m_played_limit.count() << " ms";
        m_fake_stalled = true;
        return;
      }
    }
  }

  const fake_dxtrade::FakeDxTrade& m_fake;
  const std::chrono::steady_clock::duration m_drain;
  const int m_steps;
  const std::chrono::milliseconds m_played_limit;
  std::mutex m_mutex;
  std::size_t m_switches;
  int m_step = m_steps;  // m_steps: no switch drain under way
  TimePoint m_drain_start;
  // Added to real time: the fake's playing taken out, the switch drain's steps put in.
  std::chrono::steady_clock::duration m_offset{0};
  bool m_fake_stalled = false;
};

}  // namespace kestrune::dxtrade::connect::testing
