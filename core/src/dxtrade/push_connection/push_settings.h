#pragma once
// The timings of the push channel and the clock they are measured with, in one place so
// that tests run them in milliseconds and script the clock.
#include <chrono>
#include <functional>

#include "dxtrade/websocket/ws_socket.h"

namespace kestrune::dxtrade::push_connection {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

struct PushSettings {
  // Trusted certificates and the client's own limits (handshake, write, close).
  websocket::WsClientSettings client;
  // The snapshot drain: the read timeout and the two phases.
  std::chrono::milliseconds snapshot_read_timeout{15'000};
  std::chrono::milliseconds snapshot_first_phase{12'000};
  std::chrono::milliseconds snapshot_second_phase{3'000};
  // The reader thread: the silence after which a Heartbeat goes out, and the period of the
  // summary line.
  std::chrono::milliseconds stream_read_timeout{5'000};
  std::chrono::seconds periodic_summary{30};
  // The drain deadlines and the diagnostics' ages and pauses. The reader thread reads it
  // once when it starts and once after each read.
  MonotonicClock now = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace kestrune::dxtrade::push_connection
