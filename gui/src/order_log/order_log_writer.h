#pragma once
// The order logger's writing: every order version it is sent becomes a committed row, also
// when the file refuses rows for a while (locked by another process, disk full, read-only)
// or cannot be opened or set up yet. Rows not written are kept, in the order they came, and
// written again before the next message and at a retry time of their own, until the file
// takes them; a file not open yet, or found read-only, is opened again at that time. A row
// the file refuses for good is dropped with a line naming it, and the rows after it are
// written. A setup the file refuses for good, at the start or at a later try, ends the
// writing: the writer opens and writes nothing more.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/order_log_backlog.h"
#include "app/order_log_message.h"
#include "app/order_log_settings.h"
#include "app/unwritten_rows.h"
#include "order_log/kept_rows.h"
#include "order_log/order_log_database.h"
#include "order_log/sqlite_error.h"
#include "order_log/write_stop.h"

namespace kestrune::order_log {

class OrderLogWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // A writer on the file at `db_path`, not open yet. Once `stop` says so, the writer writes
  // no more, opens nothing and keeps what it is sent. Each row it writes or names in a line
  // of its own is settled in `unwritten`, which counts what it was sent.
  OrderLogWriter(std::filesystem::path db_path, const app::OrderLogSettings& settings, WriteStop stop,
                 app::UnwrittenRows& unwritten);

  // Sets the file up, with the started line. A failure the file may get over begins a spell
  // of failures with its line: the writer keeps what it is sent and sets the file up again
  // at the retry time. False when the file refused the setup for good: the writer cannot
  // log, and `refusal` says why.
  [[nodiscard]] bool start();

  // The setup error's text once the file refused the setup for good, at the start or at a
  // later try; from then on the writer only keeps what it is sent.
  [[nodiscard]] const std::optional<std::string>& refusal() const { return m_refusal; }

  // Rows an earlier logger left unwritten, before anything else: they go before every row
  // this writer is sent, and are due to be tried at once.
  void take_over(app::OrderLogBacklog backlog);

  // The kept rows first, then the message's orders in list order, one committed row each;
  // what is not written is kept. The insert-error line comes when writing starts to fail.
  void write(const app::OrderLogOrders& message);

  // Nothing more waits to be written for now: when writing or the setup was failing and
  // every row that came meanwhile is written, the line saying so, with their number.
  void caught_up();

  [[nodiscard]] bool keeps_rows() const { return !m_kept.empty(); }

  // When the kept rows, or the setup of a file not open, are due to be tried again; none
  // while the file is open and nothing is kept.
  [[nodiscard]] std::optional<Clock::time_point> retry_time() const;

  // Opens the file when it is not open, then writes the kept rows, oldest first, until one
  // fails or the writer must stop. True when none is left. False at once after a refusal.
  bool retry();

  // What is still unwritten when the log ends, still counted as unwritten; rows dropped past
  // the keep limit are counted in their line first.
  [[nodiscard]] app::OrderLogBacklog take_backlog();

 private:
  // Takes the file when it was set up; otherwise the setup is a failure for now, tried
  // again at the retry time, or a refusal.
  bool use(std::expected<OrderLogDatabase, SqliteError> database);
  void keep(const std::string& account_id, std::span<const model::Order> orders);
  // Keeps `row`; one it replaces is settled.
  void keep(app::KeptOrderRow row);
  std::expected<void, SqliteError> write_kept_row(const app::KeptOrderRow& row);
  // A row is written: counted when it came while writing or the setup was failing.
  void count_written();
  // A write the file may take later; a connection that found the file read-only is closed,
  // so that the retry opens the file again.
  void fail_write_for_now(const SqliteError& error);
  // The first failure of a spell writes `line`, and its kind names the spell's end.
  void fail_for_now(app::OrderLogFailure failure, const std::string& line);
  void report_refused(const model::Order& order, const SqliteError& error);
  void report_dropped();

  std::filesystem::path m_db_path;
  app::OrderLogSettings m_settings;
  WriteStop m_stop;
  app::UnwrittenRows& m_unwritten;
  // None until the file is set up, and again while a connection it refused as read-only is
  // to be replaced.
  std::optional<OrderLogDatabase> m_database;
  // The started line was written.
  bool m_started = false;
  std::optional<std::string> m_refusal;
  KeptRows m_kept;
  Clock::time_point m_retry_at;
  // The table's newest row id when rows were last kept; stands in when it cannot be read.
  std::optional<std::int64_t> m_newest_row_id;
  // What failed first in the spell whose first line was written, while the rows are not
  // all written since.
  app::OrderLogFailure m_failing = app::OrderLogFailure::none;
  // Rows written since writing or the setup began to fail: kept ones, and those of messages
  // that waited meanwhile.
  std::size_t m_written_again = 0;
};

}  // namespace kestrune::order_log
