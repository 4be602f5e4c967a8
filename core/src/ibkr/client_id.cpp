/*
 * Derives a TWS client id for each connect attempt from a configured base and a process-wide
 * counter.
 */
#include "ibkr/client_id.h"

#include <atomic>

namespace kestrune::ibkr {
namespace {

std::atomic<std::int32_t> connect_attempts{0};

}  // namespace

std::int32_t client_id_for(std::optional<std::int32_t> configured, std::int32_t attempt) {
  // Summed as unsigned so that overflow wraps; for example, 2147483647 plus 1 comes back as
  // -2147483648.
  const auto sum = static_cast<std::uint32_t>(configured.value_or(2001)) + static_cast<std::uint32_t>(attempt);
  return static_cast<std::int32_t>(sum);
}

// fetch_add returns the value before the increment, so the first call gives 0.
std::int32_t take_connect_attempt() { return connect_attempts.fetch_add(1); }

}  // namespace kestrune::ibkr
