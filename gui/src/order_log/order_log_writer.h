#pragma once
// The order logger's writing: every order version it is sent becomes a committed row, also
// when the file refuses rows for a while (locked by another process, disk full). Rows not
// written are kept, in the order they came, and written again before the next message and
// at a retry time of their own, until the file takes them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "app/order_log_message.h"
#include "order_log/kept_rows.h"
#include "order_log/order_log_database.h"
#include "order_log/order_log_settings.h"

namespace kestrune::order_log {

class OrderLogWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // `database` must outlive the writer.
  OrderLogWriter(OrderLogDatabase& database, const OrderLogSettings& settings);

  // The kept rows first, then the message's orders in list order, one committed row each;
  // what is not written is kept. A failure while nothing was kept writes the insert-error
  // line.
  void write(const app::OrderLogOrders& message);

  // When the kept rows are due to be tried again; none while nothing is kept.
  [[nodiscard]] std::optional<Clock::time_point> retry_time() const;

  // Writes the kept rows, oldest first, until one fails. True when none is left; the line
  // saying they are all written comes when the last one is.
  bool retry();

  // The last try when the log ends; what is still kept is named in a line and lost.
  void finish();

 private:
  void keep(const std::string& account_id, std::span<const model::Order> orders);
  std::expected<void, std::string> write_kept_row(const KeptRow& row);
  void report_dropped();

  OrderLogDatabase& m_database;
  std::chrono::milliseconds m_retry_interval;
  KeptRows m_kept;
  Clock::time_point m_retry_at;
  // The table's newest row id when rows were last kept; stands in when it cannot be read.
  std::int64_t m_newest_row_id = 0;
  // Kept rows written since writing began to fail.
  std::size_t m_written_again = 0;
};

}  // namespace kestrune::order_log
