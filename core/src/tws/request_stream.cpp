#include "tws/request_stream.h"

#include <algorithm>

namespace kestrune::tws {

struct RequestStream::State {
  explicit State(Parts given) : parts(std::move(given)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Parts parts;
  bool cancelled = false;

  void stop() {
    if (cancelled) return;
    cancelled = true;
    parts.connection->close_route(parts.route, parts.queue);
    // A closed connection has nothing left to cancel.
    if (parts.cancel && !parts.connection->is_closed()) (void)parts.connection->send(*parts.cancel);
    parts.queue->finish(StreamEnd{StreamEnd::Why::Closed, "the request was cancelled"});
  }

  ~State() {
    stop();
    if (parts.turn) parts.turn->release();
  }
};

RequestStream::RequestStream(Parts parts) : m_state(std::make_unique<State>(std::move(parts))) {}

RequestStream::RequestStream(RequestStream&&) noexcept = default;
RequestStream& RequestStream::operator=(RequestStream&&) noexcept = default;
RequestStream::~RequestStream() = default;

Taken RequestStream::next() { return m_state->parts.queue->take_for(m_state->parts.wait_limit); }

Taken RequestStream::next_before(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return m_state->parts.queue->take_for(std::clamp(left, std::chrono::milliseconds(0), m_state->parts.wait_limit));
}

void RequestStream::cancel() { m_state->stop(); }

}  // namespace kestrune::tws
