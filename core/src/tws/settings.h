#pragma once
// The time limits of the client. TWS itself never answers some requests (an unknown order,
// a stuck lookup), so every wait has one; tests shorten them to milliseconds.
#include <chrono>

namespace kestrune::tws {

struct Settings {
  // TCP connect, handshake and the first order id; waiting for the account list too.
  std::chrono::milliseconds connect_timeout{10'000};
  // Symbol search and contract details.
  std::chrono::milliseconds lookup_timeout{15'000};
  // Waiting for each reply to a cancel.
  std::chrono::milliseconds cancel_timeout{15'000};
  // A fetch (positions, open orders, account summary) that goes quiet this long has ended.
  std::chrono::milliseconds fetch_quiet_timeout{30'000};
};

}  // namespace kestrune::tws
