#pragma once
// Waits of the end-to-end runs: a condition polled until it holds or a generous limit passes.
#include <chrono>
#include <functional>
#include <thread>

namespace kestrune::e2e {

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

}  // namespace kestrune::e2e
