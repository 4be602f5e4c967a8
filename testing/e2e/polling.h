#pragma once
// Waits of the end-to-end runs: a condition polled until it holds or a generous limit passes.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace kestrune::e2e {

// How long a run waits for what it needs before it takes the program for hung: as long as a
// loaded two-core machine may take, well within CI's limit. A guard against a hang only;
// nothing the program must do in time.
inline constexpr std::chrono::milliseconds hang_limit = std::chrono::minutes(3);

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

// Runs `step` until it succeeds or hang_limit passes, for a step the program may miss (a key
// pressed before the page listens). `step` waits for its effect as long as it is given: from
// `first`, twice as long each time, so a machine slower than `first` is waited for rather
// than hurried into step after step.
inline bool retry_with_patience(const std::function<bool(std::chrono::milliseconds)>& step,
                                std::chrono::milliseconds first) {
  const auto deadline = std::chrono::steady_clock::now() + hang_limit;
  for (auto patience = first;; patience = std::min(patience * 2, hang_limit / 4)) {
    if (step(patience)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace kestrune::e2e
