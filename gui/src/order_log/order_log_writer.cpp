#include "order_log/order_log_writer.h"

#include <utility>

#include "log/stderr_line.h"

namespace kestrune::order_log {

OrderLogWriter::OrderLogWriter(OrderLogDatabase& database, const OrderLogSettings& settings)
    : m_database(database), m_retry_interval(settings.retry_interval), m_kept(settings.kept_rows_limit) {}

void OrderLogWriter::write(const app::OrderLogOrders& message) {
  // Rows go in the order they came, so nothing is written while older rows wait.
  if (!retry()) {
    keep(message.account_id, message.orders);
    return;
  }
  for (std::size_t row = 0; row < message.orders.size(); ++row) {
    if (auto written = m_database.insert(message.account_id, message.orders[row]); !written) {
      log::write_stderr_line("[order-logger] insert error: " + written.error());
      keep(message.account_id, std::span(message.orders).subspan(row));
      return;
    }
  }
}

std::optional<OrderLogWriter::Clock::time_point> OrderLogWriter::retry_time() const {
  if (m_kept.empty()) return std::nullopt;
  return m_retry_at;
}

bool OrderLogWriter::retry() {
  if (m_kept.empty()) return true;
  while (!m_kept.empty()) {
    if (!write_kept_row(m_kept.oldest())) {
      m_retry_at = Clock::now() + m_retry_interval;
      return false;
    }
    m_kept.remove_oldest();
  }
  report_dropped();
  log::write_stderr_line("[order-logger] insert recovered, kept rows written: " +
                         std::to_string(std::exchange(m_written_again, 0)));
  return true;
}

void OrderLogWriter::finish() {
  if (retry()) return;
  report_dropped();
  log::write_stderr_line("[order-logger] kept rows not written at shutdown: " + std::to_string(m_kept.size()));
}

void OrderLogWriter::keep(const std::string& account_id, std::span<const model::Order> orders) {
  if (auto newest = m_database.newest_row_id()) m_newest_row_id = *newest;
  for (const model::Order& order : orders) m_kept.keep({account_id, order, m_newest_row_id});
  m_retry_at = Clock::now() + m_retry_interval;
}

std::expected<void, std::string> OrderLogWriter::write_kept_row(const KeptRow& row) {
  // Another connection (another process, or the logger of a later connection) wrote this
  // version since: its content is newer than the kept one, which must not replace it.
  auto written_since = m_database.holds_version_after(row.order, row.newest_row_id);
  if (!written_since) return std::unexpected(written_since.error());
  if (*written_since) return {};
  auto written = m_database.insert(row.account_id, row.order);
  if (written) ++m_written_again;
  return written;
}

void OrderLogWriter::report_dropped() {
  if (const std::size_t dropped = m_kept.take_dropped(); dropped > 0) {
    log::write_stderr_line("[order-logger] keep limit reached, oldest kept rows dropped: " + std::to_string(dropped));
  }
}

}  // namespace kestrune::order_log
