#include "tws/reply_queue.h"

namespace kestrune::tws {

void ReplyQueue::push(Reply reply) {
  {
    std::lock_guard guard(m_lock);
    if (m_end) return;
    m_replies.push_back(std::move(reply));
  }
  m_changed.notify_all();
}

void ReplyQueue::finish(StreamEnd end) {
  {
    std::lock_guard guard(m_lock);
    if (m_end) return;
    m_end = std::move(end);
  }
  m_changed.notify_all();
}

std::optional<Taken> ReplyQueue::ready_locked() {
  if (!m_replies.empty()) {
    Reply reply = std::move(m_replies.front());
    m_replies.pop_front();
    return Taken(std::move(reply));
  }
  if (m_end) return Taken(std::unexpected(*m_end));
  return std::nullopt;
}

Taken ReplyQueue::take_for(std::chrono::milliseconds timeout) {
  std::unique_lock guard(m_lock);
  m_changed.wait_for(guard, timeout, [this] { return !m_replies.empty() || m_end; });
  if (auto ready = ready_locked()) return std::move(*ready);
  return std::unexpected(StreamEnd{StreamEnd::Why::TimedOut, "timed out waiting for TWS"});
}

Taken ReplyQueue::take() {
  std::unique_lock guard(m_lock);
  m_changed.wait(guard, [this] { return !m_replies.empty() || m_end; });
  return std::move(*ready_locked());
}

std::optional<Taken> ReplyQueue::try_take() {
  std::lock_guard guard(m_lock);
  return ready_locked();
}

}  // namespace kestrune::tws
