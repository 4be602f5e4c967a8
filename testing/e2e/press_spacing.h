#pragma once
// How far apart two presses reached a fake, against how far apart they were pressed. Each
// goes through the program's own work first, which moves it a little, and on a busy machine
// now and then a lot; presses sent twice as far apart as named never arrive as named.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace kestrune::e2e {

inline ::testing::AssertionResult arrived_as_pressed(std::chrono::steady_clock::duration arrived,
                                                     std::chrono::milliseconds pressed) {
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrived);
  if (gap >= pressed / 2 && gap <= pressed * 3 / 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pressed " << pressed.count() << " ms apart, arrived " << gap.count()
                                       << " ms apart";
}

// Runs `press_pair` (two presses `pressed` apart, answering how far apart they arrived) up
// to `tries` times, until one pair arrives as pressed.
inline ::testing::AssertionResult pair_arrives_as_pressed(
    const std::function<std::chrono::steady_clock::duration()>& press_pair, std::chrono::milliseconds pressed,
    int tries = 5) {
  ::testing::AssertionResult last = ::testing::AssertionFailure() << "no pair pressed";
  for (int attempt = 0; attempt < tries; ++attempt) {
    last = arrived_as_pressed(press_pair(), pressed);
    if (last) return last;
  }
  return last;
}

}  // namespace kestrune::e2e
