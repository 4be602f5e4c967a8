#pragma once
// Waits of the end-to-end runs: a condition polled until it holds or a generous limit passes.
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

}  // namespace kestrune::e2e
