#pragma once
// One WebSocket connection of the fake push connector, shared between the server's thread,
// which plays its script and records what the client sends, and the test, which adds to
// the script and inspects the records. Every member is safe to call from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_dxtrade/fake_http.h"
#include "fake_dxtrade/push_script.h"

namespace kestrune::fake_dxtrade {

// One frame as the client sent it, payload unmasked.
struct FakeClientFrame {
  std::uint8_t opcode = 0;
  bool fin = true;
  bool masked = false;
  std::string payload;
  std::chrono::steady_clock::time_point received;
};

class FakePushConnection {
 public:
  FakePushConnection(FakeRequest handshake, const FakePushScript& script);

  // The upgrade request as received.
  const FakeRequest& handshake() const { return m_handshake; }

  // Played after whatever is still queued.
  void send(const FakePushScript& script);

  std::vector<FakeClientFrame> client_frames() const;
  // False when fewer than `count` frames came within `timeout`.
  bool wait_for_client_frames(std::size_t count, std::chrono::milliseconds timeout) const;
  // Whether the client's side of the TCP connection has ended (or the server dropped it).
  bool closed() const;
  bool wait_until_closed(std::chrono::milliseconds timeout) const;
  // False when, after `timeout`, some of the actions queued so far are still to be played
  // and the client is still there. A write counts once it has completed: on loopback its
  // bytes are then in the client's receive buffer.
  bool wait_until_played(std::chrono::milliseconds timeout) const;

  // The server's side: the next action to play and the end of playing it, the wake-up to
  // call when actions arrive, and the records.
  std::optional<FakePushAction> next_action();
  void action_played();
  void set_wake(std::function<void()> wake);
  void record(FakeClientFrame frame);
  void mark_closed();

 private:
  void append(const std::vector<FakePushAction>& actions);

  const FakeRequest m_handshake;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::deque<FakePushAction> m_actions;
  bool m_playing = false;  // an action taken from m_actions is still being played
  std::function<void()> m_wake;
  std::vector<FakeClientFrame> m_frames;
  bool m_closed = false;
};

}  // namespace kestrune::fake_dxtrade
