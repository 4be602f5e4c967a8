/*
 * Turns each message's orders into committed rows through OrderLogDatabase, and keeps in KeptRows
 * whatever the file does not take yet, so it can be tried again in the order it came. write and
 * retry share m_kept, m_retry_at and m_failing: write inserts only after retry has emptied the
 * kept rows, and each row that is written, refused for good or dropped past the keep limit is
 * settled once in the shared unwritten count. A passing error starts a spell whose line
 * fail_for_now writes once and caught_up closes. A setup error that is not passing sets m_refusal;
 * from then on retry returns false at once and write only keeps.
 */
#include "order_log/order_log_writer.h"

#include <utility>

#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::order_log {
namespace {

// An absent order id or version as the table stores it.
std::string column_text(const std::optional<std::string>& value) { return value ? text::line_safe(*value) : "NULL"; }
std::string column_text(std::optional<std::int64_t> value) { return value ? std::to_string(*value) : "NULL"; }

}  // namespace

OrderLogWriter::OrderLogWriter(std::filesystem::path db_path, const app::OrderLogSettings& settings, WriteStop stop,
                               app::UnwrittenRows& unwritten)
    : m_db_path(std::move(db_path)),
      m_settings(settings),
      m_stop(std::move(stop)),
      m_unwritten(unwritten),
      m_kept(settings.kept_rows_limit) {}

bool OrderLogWriter::start() {
  use(OrderLogDatabase::open(m_db_path, m_settings, m_stop));
  return !m_refusal;
}

bool OrderLogWriter::use(std::expected<OrderLogDatabase, SqliteError> database) {
  if (!database) {
    if (database.error().passing()) {
      fail_for_now(app::OrderLogFailure::setup, "[order-logger] setup error, retrying: " + database.error().text);
      // The setup is tried again one retry interval after this failure; a refusal sets no retry
      // time, since retry returns false at once from then on.
      m_retry_at = Clock::now() + m_settings.retry_interval;
    } else {
      m_refusal = database.error().text;
    }
    return false;
  }
  m_database.emplace(std::move(*database));
  // std::exchange hands back the old flag, so the started line comes only at the first open, not
  // when a read-only connection is opened again.
  if (!std::exchange(m_started, true)) log::write_stderr_line("[order-logger] started, db=" + m_db_path.string());
  return true;
}

void OrderLogWriter::take_over(app::OrderLogBacklog backlog) {
  if (backlog.rows.empty()) return;
  for (app::KeptOrderRow& row : backlog.rows) keep(std::move(row));
  // A spell of this writer's own had its line first.
  if (m_failing == app::OrderLogFailure::none) m_failing = backlog.failing;
  // Due now, so retry_time reports a time already passed and the rows taken over are tried before
  // any wait.
  m_retry_at = Clock::now();
}

void OrderLogWriter::write(const app::OrderLogOrders& message) {
  // Rows go in the order they came, so nothing is written while older rows wait.
  if (!retry()) {
    keep(message.account_id, message.orders);
    return;
  }
  const std::span<const model::Order> orders(message.orders);
  for (std::size_t row = 0; row < orders.size(); ++row) {
    // Checked before each row: once told to stop, this row and every one after it are kept instead
    // of written.
    if (m_stop()) {
      keep(message.account_id, orders.subspan(row));
      return;
    }
    auto written = m_database->insert(message.account_id, orders[row]);
    // A success and a refusal for good both settle the row and go on; only a passing error stops
    // the loop. For example, with three orders and a lock hit on the second, the first is settled
    // and the second and third are kept.
    if (written || !written.error().passing()) {
      if (written) {
        count_written();
      } else {
        report_refused(orders[row], written.error());
      }
      m_unwritten.settle(1);
      continue;
    }
    keep(message.account_id, orders.subspan(row));
    fail_write_for_now(written.error());
    return;
  }
}

std::optional<OrderLogWriter::Clock::time_point> OrderLogWriter::retry_time() const {
  // A file not open reports m_retry_at even with nothing kept, so the setup is tried again then.
  if (m_kept.empty() && m_database) return std::nullopt;
  return m_retry_at;
}

bool OrderLogWriter::retry() {
  if (m_refusal) return false;
  if (!m_database) {
    // A writer that must stop opens nothing either.
    if (m_stop()) {
      m_retry_at = Clock::now() + m_settings.retry_interval;
      return false;
    }
    if (!use(OrderLogDatabase::open(m_db_path, m_settings, m_stop))) return false;
  }
  while (!m_kept.empty()) {
    if (m_stop()) {
      m_retry_at = Clock::now() + m_settings.retry_interval;
      return false;
    }
    // A row refused for good is named and then removed like a written one, so one bad row does not
    // hold back those after it.
    if (auto written = write_kept_row(m_kept.oldest()); !written) {
      if (written.error().passing()) {
        fail_write_for_now(written.error());
        m_retry_at = Clock::now() + m_settings.retry_interval;
        return false;
      }
      report_refused(m_kept.oldest().order, written.error());
    }
    m_kept.remove_oldest();
    m_unwritten.settle(1);
  }
  // Reached only with every kept row gone, so rows dropped past the keep limit are counted in
  // their line before the writer reports it has caught up.
  report_dropped();
  return true;
}

void OrderLogWriter::caught_up() {
  if (m_failing == app::OrderLogFailure::none || !m_kept.empty() || !m_database) return;
  // Also the rows of messages that waited while a try to open the file or to write held the
  // logger up, and that found the file mended.
  log::write_stderr_line(std::string("[order-logger] ") +
                         (m_failing == app::OrderLogFailure::setup ? "setup" : "insert") +
                         " recovered, kept rows written: " + std::to_string(std::exchange(m_written_again, 0)));
  m_failing = app::OrderLogFailure::none;
}

app::OrderLogBacklog OrderLogWriter::take_backlog() {
  report_dropped();
  return {m_kept.take_all(), m_failing};
}

void OrderLogWriter::keep(const std::string& account_id, std::span<const model::Order> orders) {
  if (m_database) {
    if (auto newest = m_database->newest_row_id()) m_newest_row_id = *newest;
  }
  // Every row kept here carries the same newest id. A failed read leaves the last id that was
  // read, and with none read yet the rows carry none and are inserted without the check.
  for (const model::Order& order : orders) keep({account_id, order, m_newest_row_id});
  m_retry_at = Clock::now() + m_settings.retry_interval;
}

void OrderLogWriter::keep(app::KeptOrderRow row) {
  // The row it replaces goes, as its version's row in the table would.
  if (m_kept.keep(std::move(row))) m_unwritten.settle(1);
}

std::expected<void, SqliteError> OrderLogWriter::write_kept_row(const app::KeptOrderRow& row) {
  // Another connection (another process) wrote this version since: its content is newer
  // than the kept one, which must not replace it.
  if (row.newest_row_id) {
    auto written_since = m_database->holds_version_after(row.order, *row.newest_row_id);
    if (!written_since) return std::unexpected(written_since.error());
    // Reported as written: retry removes and settles the row without inserting the older content.
    if (*written_since) return {};
  }
  auto written = m_database->insert(row.account_id, row.order);
  if (written) count_written();
  return written;
}

void OrderLogWriter::count_written() {
  if (m_failing != app::OrderLogFailure::none) ++m_written_again;
}

void OrderLogWriter::fail_write_for_now(const SqliteError& error) {
  fail_for_now(app::OrderLogFailure::insert, "[order-logger] insert error: " + error.text);
  if (error.read_only()) m_database.reset();
}

void OrderLogWriter::fail_for_now(app::OrderLogFailure failure, const std::string& line) {
  // Only the first failure of a spell sets its kind and writes its line; later ones, also a setup
  // failure after an insert failure, change nothing until caught_up clears m_failing.
  if (m_failing != app::OrderLogFailure::none) return;
  m_failing = failure;
  m_written_again = 0;
  log::write_stderr_line(line);
}

void OrderLogWriter::report_refused(const model::Order& order, const SqliteError& error) {
  log::write_stderr_line("[order-logger] insert refused, row dropped: order_id=" + column_text(order.order_id) +
                         " version=" + column_text(order.version) + ": " + text::line_safe(error.text));
}

void OrderLogWriter::report_dropped() {
  if (const std::size_t dropped = m_kept.take_dropped(); dropped > 0) {
    log::write_stderr_line("[order-logger] keep limit reached, oldest kept rows dropped: " + std::to_string(dropped));
    // Dropped rows were counted as sent, so they are settled here in one step, with the line that
    // names their number.
    m_unwritten.settle(dropped);
  }
}

}  // namespace kestrune::order_log
