#pragma once
// Diagnostic lines captured through a line sink, in the order written; any thread may
// write.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::app {

class LineLog {
 public:
  // A sink that records into this log, which must outlive it.
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      {
        std::lock_guard guard(m_mutex);
        m_lines.emplace_back(line);
      }
      m_written.notify_all();
    };
  }

  std::vector<std::string> lines() const {
    std::lock_guard guard(m_mutex);
    return m_lines;
  }

  // False when fewer than `count` lines came within `limit`.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock guard(m_mutex);
    return m_written.wait_for(guard, limit, [&] { return m_lines.size() >= count; });
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_written;
  std::vector<std::string> m_lines;
};

}  // namespace kestrune::app
