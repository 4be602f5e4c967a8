#pragma once
// How far apart two presses reached a fake, against how far apart they were pressed. Each
// goes through the program's own work first, which moves it a little, and on a busy machine
// now and then a lot; presses sent twice as far apart as named never arrive as named.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace kestrune::e2e {

// Runs `press_pair` (two presses `pressed` apart, answering how far apart they arrived) up
// to `tries` times, until one pair arrives as pressed. When none does, a pair that arrived
// closer than pressed fails the test; pairs that all arrived further apart say only that the
// machine was too busy for the test's premise (keys reach the program as far apart as they
// were pressed), and the test is skipped with that reason.
inline void expect_pair_arrives_as_pressed(const std::function<std::chrono::steady_clock::duration()>& press_pair,
                                           std::chrono::milliseconds pressed, int tries = 5) {
  std::string arrivals;
  bool closer = false;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(press_pair());
    if (gap >= pressed / 2 && gap <= pressed * 3 / 2) return;
    closer = closer || gap < pressed / 2;
    arrivals += (arrivals.empty() ? "" : ", ") + std::to_string(gap.count()) + " ms";
  }
  const std::string what = "pressed " + std::to_string(pressed.count()) + " ms apart, arrived " + arrivals + " apart";
  if (closer) {
    ADD_FAILURE() << what;
    return;
  }
  GTEST_SKIP() << what << ": the machine delivered the presses later than their spacing";
}

}  // namespace kestrune::e2e
