#pragma once
// The results one operation of a test double gives: queued results first, in order, then
// the standing result. Safe to use from several threads.
#include <deque>
#include <mutex>
#include <utility>

namespace kestrune::fake_broker {

template <class R>
class Scripted {
 public:
  explicit Scripted(R standing) : m_standing(std::move(standing)) {}

  // The next call gives `result` (after the results queued before it).
  void then(R result) {
    std::lock_guard guard(m_mutex);
    m_queued.push_back(std::move(result));
  }

  // Every call after the queued ones gives `result`.
  void always(R result) {
    std::lock_guard guard(m_mutex);
    m_standing = std::move(result);
  }

  R next() {
    std::lock_guard guard(m_mutex);
    if (m_queued.empty()) return m_standing;
    R result = std::move(m_queued.front());
    m_queued.pop_front();
    return result;
  }

 private:
  std::mutex m_mutex;
  std::deque<R> m_queued;
  R m_standing;
};

}  // namespace kestrune::fake_broker
