#pragma once
// The replies routed to one request or subscription, in arrival order, and how it ended.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "tws/replies.h"

namespace kestrune::tws {

struct StreamEnd {
  enum class Why {
    Closed,     // the connection ended (or the last client handle was released)
    TimedOut,   // nothing arrived within the time limit
    Malformed,  // a reply to it could not be read
    Refused,    // TWS answered with an error
  };
  Why why = Why::Closed;
  std::string text;
  friend bool operator==(const StreamEnd&, const StreamEnd&) = default;
};

using Taken = std::expected<Reply, StreamEnd>;

class ReplyQueue {
 public:
  void push(Reply reply);
  // Replies already queued are still handed out; then `end`. The first end holds.
  void finish(StreamEnd end);

  // The next reply, waiting at most `timeout`.
  Taken take_for(std::chrono::milliseconds timeout);
  // The next reply, waiting as long as it takes.
  Taken take();
  // The next reply if one is there, the end if it ended, else nothing.
  std::optional<Taken> try_take();

 private:
  std::optional<Taken> ready_locked();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Reply> m_replies;
  std::optional<StreamEnd> m_end;
};

}  // namespace kestrune::tws
