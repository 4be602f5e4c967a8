#pragma once
// One short-locate request in the demo market: pending, then quoted, then accepted,
// declined or expired.
#include <chrono>
#include <cstdint>
#include <string>

namespace kestrune::demo_market {

struct DemoLocate {
  std::int64_t id = 0;
  std::string symbol;
  std::int64_t quantity = 0;
  std::string status = "PENDING";  // QUOTED, ACCEPTED, DECLINED or EXPIRED
  double rate_per_share = 0.0;
  std::int64_t created_ms = 0;
  std::int64_t expires_ms = 0;  // the offer's end, once quoted
  std::chrono::steady_clock::time_point quotable_at;
  std::chrono::steady_clock::time_point expires_at;
};

}  // namespace kestrune::demo_market
