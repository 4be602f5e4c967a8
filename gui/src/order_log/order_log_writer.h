#pragma once
// The order logger's writing: every order version it is sent becomes a committed row, also
// when the file refuses rows for a while (locked by another process, disk full). Rows not
// written are kept, in the order they came, and written again before the next message and
// at a retry time of their own, until the file takes them. A row the file refuses for good
// is dropped with a line naming it, and the rows after it are written.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "app/order_log_backlog.h"
#include "app/order_log_message.h"
#include "app/order_log_settings.h"
#include "order_log/kept_rows.h"
#include "order_log/order_log_database.h"
#include "order_log/sqlite_error.h"
#include "order_log/write_stop.h"

namespace kestrune::order_log {

class OrderLogWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // `database` must outlive the writer. Once `stop` says so, the writer writes no more and
  // keeps what it is sent.
  OrderLogWriter(OrderLogDatabase& database, const app::OrderLogSettings& settings, WriteStop stop);

  // Rows an earlier logger left unwritten, before anything else: they go before every row
  // this writer is sent, and are due to be tried at once.
  void take_over(app::OrderLogBacklog backlog);

  // The kept rows first, then the message's orders in list order, one committed row each;
  // what is not written is kept. The insert-error line comes when writing starts to fail.
  void write(const app::OrderLogOrders& message);

  // When the kept rows are due to be tried again; none while nothing is kept.
  [[nodiscard]] std::optional<Clock::time_point> retry_time() const;

  // Writes the kept rows, oldest first, until one fails or the writer must stop. True when
  // none is left; the line saying they are all written comes when the last one is.
  bool retry();

  // What is still unwritten when the log ends; rows dropped past the keep limit are counted
  // in their line first.
  [[nodiscard]] app::OrderLogBacklog take_backlog();

 private:
  void keep(const std::string& account_id, std::span<const model::Order> orders);
  std::expected<void, SqliteError> write_kept_row(const app::KeptOrderRow& row);
  // A failure the file may get over: the first of a spell writes the insert-error line.
  void fail_for_now(const SqliteError& error);
  void report_refused(const model::Order& order, const SqliteError& error);
  void report_dropped();

  OrderLogDatabase& m_database;
  std::chrono::milliseconds m_retry_interval;
  WriteStop m_stop;
  KeptRows m_kept;
  Clock::time_point m_retry_at;
  // The table's newest row id when rows were last kept; stands in when it cannot be read.
  std::int64_t m_newest_row_id = 0;
  // The insert-error line was written and the rows are not all written since.
  bool m_failing = false;
  // Kept rows written since writing began to fail.
  std::size_t m_written_again = 0;
};

}  // namespace kestrune::order_log
