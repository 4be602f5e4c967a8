#pragma once
// How many order versions one order logger was sent or handed and has neither written nor
// named in a line: what the window's close names for a logger that has not named them
// itself by the close's limit, however busy the machine. Producers, the logger and the close
// each reach it from their own thread.
#include <atomic>
#include <cstddef>

namespace kestrune::app {

class UnwrittenRows {
 public:
  // Rows on their way to the logger; counted before they are sent, so the count never falls
  // below what the logger holds.
  void add(std::size_t rows) { m_count.fetch_add(rows); }
  // Rows written, named in a line of their own, or passed on to another logger.
  void settle(std::size_t rows) { m_count.fetch_sub(rows); }
  [[nodiscard]] std::size_t count() const { return m_count.load(); }

 private:
  std::atomic<std::size_t> m_count = 0;
};

}  // namespace kestrune::app
