#pragma once
// The one-shot start of a broker's background work. Calling it starts the broker's thread
// and hands back the receiving end of its events; releasing it uncalled releases whatever
// it holds (a push socket, a session) and starts nothing.
#include <functional>
#include <thread>

#include "broker/channel.h"
#include "broker/error.h"
#include "broker/event.h"

namespace kestrune::broker {

struct EventStream {
  Receiver<BrokerEvent> events;
  std::thread thread;
};

class StreamStarter {
 public:
  using Start = std::move_only_function<Result<EventStream>()>;

  explicit StreamStarter(Start start) : m_start(std::move(start)) {}
  StreamStarter(StreamStarter&&) noexcept = default;
  StreamStarter& operator=(StreamStarter&&) noexcept = default;

  // Runs the start once; what it held is released when it returns.
  Result<EventStream> start() && {
    Start start = std::move(m_start);
    m_start = nullptr;
    return start();
  }

 private:
  Start m_start;
};

}  // namespace kestrune::broker
