#pragma once
// An unbounded multi-producer channel. Senders are copied freely; the one receiver is
// move-only. `send` fails once the receiver is gone or has stopped taking items; items
// queued before the last sender went, or before the receiver stopped taking, are still
// delivered, then the receiver reports the channel closed. A weak sender reaches the
// receiver too without holding the channel open.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace kestrune::broker {

enum class RecvError {
  Timeout,  // nothing arrived in time; senders remain
  Closed,   // every sender is gone and the queue is empty
};

namespace detail {

template <class T>
struct ChannelState {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

// False when the receiver is gone; the item is then dropped.
template <class T>
bool push(ChannelState<T>& state, T item) {
  {
    std::lock_guard guard(state.lock);
    if (!state.receiver_alive) return false;
    state.queue.push_back(std::move(item));
  }
  state.arrived.notify_one();
  return true;
}

}  // namespace detail

template <class T>
class WeakSender;

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
  Sender(const Sender& other) : m_state(other.m_state) {
    if (m_state) {
      std::lock_guard guard(m_state->lock);
      ++m_state->senders;
    }
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(m_state, other.m_state);
    return *this;
  }
  ~Sender() { release(); }

  // False when the receiver is gone; the item is then dropped.
  bool send(T item) const { return detail::push(*m_state, std::move(item)); }

 private:
  friend class WeakSender<T>;

  void release() {
    if (!m_state) return;
    bool last = false;
    {
      std::lock_guard guard(m_state->lock);
      last = --m_state->senders == 0;
    }
    if (last) m_state->arrived.notify_all();
    m_state.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> m_state;
};

// Sends like the Sender it was made from, but is not counted among the senders: once every
// Sender is gone the receiver reports the channel closed, whatever weak senders remain.
template <class T>
class WeakSender {
 public:
  explicit WeakSender(const Sender<T>& sender) : m_state(sender.m_state) {}

  // False when the receiver is gone; the item is then dropped.
  bool send(T item) const {
    const auto state = m_state.lock();
    return state && detail::push(*state, std::move(item));
  }

 private:
  std::weak_ptr<detail::ChannelState<T>> m_state;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      m_state = std::move(other.m_state);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The next item, waiting at most `timeout`.
  std::expected<T, RecvError> recv_for(std::chrono::nanoseconds timeout) {
    std::unique_lock guard(m_state->lock);
    const bool ready = m_state->arrived.wait_for(guard, timeout, [this] {
      return !m_state->queue.empty() || m_state->senders == 0 || !m_state->receiver_alive;
    });
    if (!m_state->queue.empty()) {
      T item = std::move(m_state->queue.front());
      m_state->queue.pop_front();
      return item;
    }
    return std::unexpected(ready ? RecvError::Closed : RecvError::Timeout);
  }

  // Takes no more items: every later send fails, while the items queued before are still
  // received, then the channel reports closed however many senders remain.
  void stop_taking() {
    std::lock_guard guard(m_state->lock);
    m_state->receiver_alive = false;
  }

 private:
  void close() {
    if (!m_state) return;
    std::lock_guard guard(m_state->lock);
    m_state->receiver_alive = false;
    m_state->queue.clear();
  }

  std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kestrune::broker
