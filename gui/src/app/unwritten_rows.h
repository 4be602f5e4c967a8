#pragma once
// How many order versions one order logger was sent or handed and has neither written nor
// named in a line: what the window's close names for a logger that has not named them
// itself by the close's limit, however busy the machine. Producers, the logger and the close
// each reach it from their own thread.
#include <cstddef>
#include <mutex>

namespace kestrune::app {

class UnwrittenRows {
 public:
  // Rows on their way to the logger; counted before they are sent, so the count never falls
  // below what the logger holds. False once the close has named the count: the logger writes
  // nothing more, and these rows are the caller's to name.
  bool add(std::size_t rows) {
    std::lock_guard lock(m_mutex);
    m_count += rows;
    return !m_named;
  }
  // Rows written, named in a line of their own, or passed on to another logger.
  void settle(std::size_t rows) {
    std::lock_guard lock(m_mutex);
    m_count -= rows;
  }
  [[nodiscard]] std::size_t count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
  }
  // The close names the rows counted now; those added later are not among them.
  [[nodiscard]] std::size_t name() {
    std::lock_guard lock(m_mutex);
    m_named = true;
    return m_count;
  }

 private:
  mutable std::mutex m_mutex;
  std::size_t m_count = 0;
  bool m_named = false;
};

}  // namespace kestrune::app
