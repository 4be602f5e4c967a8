#pragma once
// The replies of one request, read until the caller has what it needs. Its cancel, when the
// request has one, goes to TWS at most once: on `cancel()` or when the stream is dropped.
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>

#include "tws/connection.h"

namespace kestrune::tws {

class RequestStream {
 public:
  struct Parts {
    std::shared_ptr<Connection> connection;
    Route route;
    std::shared_ptr<ReplyQueue> queue;
    std::optional<Fields> cancel;           // sent once, if the request has a cancel
    std::chrono::milliseconds wait_limit;   // for each reply
    std::binary_semaphore* turn = nullptr;  // given back when the stream goes
  };

  explicit RequestStream(Parts parts);
  RequestStream(RequestStream&&) noexcept;
  RequestStream& operator=(RequestStream&&) noexcept;
  ~RequestStream();

  // The next reply; an end when the connection closed or nothing came within the limit.
  Taken next();
  // The next reply, with the wait limit cut to `deadline`.
  Taken next_before(std::chrono::steady_clock::time_point deadline);
  // Stops the request: its replies are no longer routed here and the cancel is sent.
  void cancel();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace kestrune::tws
