/*
 * Keeps the actions still to play, the client's frames and the closed flag under one mutex, with
 * one condition variable for every waiter. The server's thread pops actions and records frames,
 * while the test appends actions and waits on the records.
 */
#include "fake_dxtrade/push_connection.h"

namespace kestrune::fake_dxtrade {

FakePushConnection::FakePushConnection(FakeRequest handshake, const FakePushScript& script)
    : m_handshake(std::move(handshake)), m_actions(script.actions().begin(), script.actions().end()) {}

void FakePushConnection::send(const FakePushScript& script) { append(script.actions()); }

void FakePushConnection::append(const std::vector<FakePushAction>& actions) {
  std::function<void()> wake;
  {
    std::lock_guard lock(m_mutex);
    // The wake is copied under the lock and called after it, so the server's thread can take the
    // new actions without this thread still holding m_mutex.
    m_actions.insert(m_actions.end(), actions.begin(), actions.end());
    wake = m_wake;
  }
  if (wake) wake();
}

std::vector<FakeClientFrame> FakePushConnection::client_frames() const {
  std::lock_guard lock(m_mutex);
  return m_frames;
}

bool FakePushConnection::wait_for_client_frames(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
}

bool FakePushConnection::closed() const {
  std::lock_guard lock(m_mutex);
  return m_closed;
}

bool FakePushConnection::wait_until_closed(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_closed; });
}

bool FakePushConnection::wait_until_played(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // Played means nothing is queued and nothing is mid-play; a closed connection also ends the
  // wait, since it will play no more.
  return m_changed.wait_for(lock, timeout, [&] { return (m_actions.empty() && !m_playing) || m_closed; });
}

std::optional<FakePushAction> FakePushConnection::next_action() {
  std::lock_guard lock(m_mutex);
  if (m_actions.empty()) return std::nullopt;
  FakePushAction action = std::move(m_actions.front());
  m_actions.pop_front();
  // Set in the same locked step as the pop, so a waiter never sees an empty queue while this
  // action is still unwritten.
  m_playing = true;
  return action;
}

void FakePushConnection::action_played() {
  {
    std::lock_guard lock(m_mutex);
    m_playing = false;
  }
  m_changed.notify_all();
}

void FakePushConnection::set_wake(std::function<void()> wake) {
  std::lock_guard lock(m_mutex);
  m_wake = std::move(wake);
}

void FakePushConnection::record(FakeClientFrame frame) {
  {
    std::lock_guard lock(m_mutex);
    m_frames.push_back(std::move(frame));
  }
  m_changed.notify_all();
}

void FakePushConnection::mark_closed() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_changed.notify_all();
}

}  // namespace kestrune::fake_dxtrade
