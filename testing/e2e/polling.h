#pragma once
// Waits of the end-to-end runs: a condition polled until it holds or a generous limit passes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace kestrune::e2e {

// How long a run waits for what it needs before it takes the program for hung: as long as a
// loaded two-core machine may take, well within CI's limit. A guard against a hang only;
// nothing the program must do in time.
inline constexpr std::chrono::milliseconds hang_limit = std::chrono::minutes(3);

// How often a run may stall before the rest of it gives up. A stall is a wait that ran out
// its hang limit, counted across the run's test programs in the file the runner names
// (KESTRUNE_E2E_STALLS). A run that stalled this often has a fault that holds test after
// test: every wait after that gives up at once, so the run fails in minutes rather than in a
// hang limit per test. A slow machine stalls nothing, however long the run takes.
inline constexpr int stalls_to_give_up = 3;

inline void record_stall() {
  if (const char* path = std::getenv("KESTRUNE_E2E_STALLS")) std::ofstream(path, std::ios::app) << "stall\n";
}

inline int run_stalls() {
  const char* path = std::getenv("KESTRUNE_E2E_STALLS");
  if (path == nullptr) return 0;
  std::ifstream in(path);
  int stalls = 0;
  for (std::string line; std::getline(in, line);) ++stalls;
  return stalls;
}

// `limit`, or none once the run has stalled too often (said once).
inline std::chrono::milliseconds within_run(std::chrono::milliseconds limit) {
  if (run_stalls() < stalls_to_give_up) return limit;
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) {
    std::cerr << "[e2e] the run has stalled " << stalls_to_give_up
              << " times (KESTRUNE_E2E_STALLS): every wait gives up at once\n";
  }
  return std::chrono::milliseconds(0);
}

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto given = within_run(limit);
  const auto deadline = std::chrono::steady_clock::now() + given;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      if (given >= hang_limit) record_stall();
      return false;
    }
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
  const auto given = within_run(hang_limit);
  const auto deadline = std::chrono::steady_clock::now() + given;
  for (auto patience = first;; patience = std::min(patience * 2, hang_limit / 4)) {
    if (step(patience)) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (given == hang_limit) record_stall();
      return false;
    }
  }
}

}  // namespace kestrune::e2e
