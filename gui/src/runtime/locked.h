#pragma once
// A value behind its own mutex. The lock is held only for the length of one read, swap or
// update, never across a broker call or a wait for a job.
#include <mutex>
#include <utility>

namespace kestrune::runtime {

template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : m_value(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // Runs `update` on the value under the lock and returns what it returns.
  template <class F>
  decltype(auto) with(F&& update) {
    std::lock_guard guard(m_mutex);
    return std::forward<F>(update)(m_value);
  }

  // A copy of the value.
  T load() const {
    std::lock_guard guard(m_mutex);
    return m_value;
  }

  void store(T value) {
    std::lock_guard guard(m_mutex);
    m_value = std::move(value);
  }

  // Puts `value` in and hands back what was there.
  T exchange(T value) {
    std::lock_guard guard(m_mutex);
    std::swap(m_value, value);
    return value;
  }

 private:
  mutable std::mutex m_mutex;
  T m_value{};
};

}  // namespace kestrune::runtime
