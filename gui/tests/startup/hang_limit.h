#pragma once
// How long a start-up test waits for a run before it takes it for hung: as long as a loaded
// two-core machine may take (a whole start of the web view), well within CI's limit. A
// guard against a hang only; limits the code under test must honour stay the tests' own.
#include <chrono>

namespace kestrune::startup {

inline constexpr std::chrono::milliseconds hang_limit = std::chrono::minutes(3);

}  // namespace kestrune::startup
