#pragma once
// The start of a session, before the reader thread runs: the version handshake, START_API,
// and the replies up to the first order id.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tws/frame.h"
#include "tws/socket.h"

namespace kestrune::tws {

struct StartedSession {
  int server_version = 0;
  std::int64_t next_order_id = 0;
  std::optional<std::vector<std::string>> managed_accounts;
  FrameBuffer buffered;  // bytes read past the first order id
};

TwsResult<StartedSession> start_session(const Socket& socket, std::int32_t client_id,
                                        std::chrono::steady_clock::time_point deadline);

}  // namespace kestrune::tws
