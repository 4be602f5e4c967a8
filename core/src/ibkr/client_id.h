#pragma once
// The TWS client id of each connect attempt: every attempt of the process uses a new one, so
// a connection TWS has not yet dropped never blocks the next.
#include <cstdint>
#include <optional>

namespace kestrune::ibkr {

// The configured id (2001 when none) plus the attempt number, wrapping as a signed 32-bit sum.
std::int32_t client_id_for(std::optional<std::int32_t> configured, std::int32_t attempt);

// The process-wide attempt counter: the number of attempts before this one, counted up.
std::int32_t take_connect_attempt();

}  // namespace kestrune::ibkr
