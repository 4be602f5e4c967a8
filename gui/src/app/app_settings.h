#pragma once
// The application's timings. The product uses the defaults; tests shorten them.
#include <chrono>

namespace kestrune::app {

struct AppSettings {
  // The longest wait of the event forwarder for the next event before it looks at its
  // connection's stop flag again.
  std::chrono::milliseconds event_wait{5'000};
};

}  // namespace kestrune::app
