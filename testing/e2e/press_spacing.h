#pragma once
// How far apart two presses reached a fake, against how far apart they were pressed. Each
// goes through the program's own work first, which moves it a little; presses twice as far
// apart as named fall outside.
#include <gtest/gtest.h>

#include <chrono>

namespace kestrune::e2e {

inline ::testing::AssertionResult arrived_as_pressed(std::chrono::steady_clock::duration arrived,
                                                     std::chrono::milliseconds pressed) {
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrived);
  if (gap >= pressed / 2 && gap <= pressed * 3 / 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pressed " << pressed.count() << " ms apart, arrived " << gap.count()
                                       << " ms apart";
}

}  // namespace kestrune::e2e
