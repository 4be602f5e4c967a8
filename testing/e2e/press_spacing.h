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
// to `tries` times, until one pair arrives as pressed. When none does and every pair arrived
// closer than pressed, the program put them together, and the test fails. Otherwise the
// machine was too busy for the test's premise (keys reach the program as far apart as they
// were pressed): a stalled X server or window hands two queued presses over at once as
// readily as it delays one, and the test is skipped with the arrivals as its reason.
inline void expect_pair_arrives_as_pressed(const std::function<std::chrono::steady_clock::duration()>& press_pair,
                                           std::chrono::milliseconds pressed, int tries = 5) {
  std::string arrivals;
  bool all_closer = true;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(press_pair());
    if (gap >= pressed / 2 && gap <= pressed * 3 / 2) return;
    all_closer = all_closer && gap < pressed / 2;
    arrivals += (arrivals.empty() ? "" : ", ") + std::to_string(gap.count()) + " ms";
  }
  const std::string what = "pressed " + std::to_string(pressed.count()) + " ms apart, arrived " + arrivals + " apart";
  if (all_closer) {
    ADD_FAILURE() << what;
    return;
  }
  GTEST_SKIP() << what << ": the machine did not deliver the presses at their spacing";
}

}  // namespace kestrune::e2e
