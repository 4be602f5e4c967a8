#pragma once
// Replies of dispatched commands, recorded in the order they arrive.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/invocation.h"

namespace kestrune::app {

struct LoggedReply {
  std::string tag;
  CommandOutcome outcome;
};

class ReplyLog {
 public:
  // A reply sink that records its outcome under `tag`.
  ReplySink sink(std::string tag) {
    return [this, tag = std::move(tag)](CommandOutcome outcome) {
      {
        std::lock_guard guard(m_mutex);
        m_replies.push_back({tag, std::move(outcome)});
      }
      m_arrived.notify_all();
    };
  }

  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock guard(m_mutex);
    return m_arrived.wait_for(guard, limit, [&] { return m_replies.size() >= count; });
  }

  std::vector<LoggedReply> replies() const {
    std::lock_guard guard(m_mutex);
    return m_replies;
  }

  std::vector<std::string> tags() const {
    std::lock_guard guard(m_mutex);
    std::vector<std::string> tags;
    for (const auto& reply : m_replies) tags.push_back(reply.tag);
    return tags;
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_arrived;
  std::vector<LoggedReply> m_replies;
};

}  // namespace kestrune::app
