/*
 * Reads every version of every order from the program's SQLite order log into OrderLogRow values.
 * It opens the file read-only and returns whatever rows it read, or none, when the file, the open
 * or the query fails.
 */
#include "order_log_rows.h"

#include <sqlite3.h>

#include <memory>

namespace kestrune::e2e {
namespace {

std::string text_column(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

}  // namespace

std::vector<OrderLogRow> order_log_rows(const std::filesystem::path& database) {
  std::vector<OrderLogRow> rows;
  if (!std::filesystem::exists(database)) return rows;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owns the handle from the start, because SQLite may hand one back even when the open fails, and
  // that handle must still be closed.
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> connection(raw, sqlite3_close);
  if (opened != SQLITE_OK) return rows;
  // Waits up to five seconds on a lock that the writing program holds, rather than failing at
  // once.
  sqlite3_busy_timeout(raw, 5'000);
  sqlite3_stmt* statement = nullptr;
  // The cast sorts ids as numbers, so order 10 follows 9 rather than 1.
  if (sqlite3_prepare_v2(raw,
                         "SELECT order_id, version, instrument, side, order_type, status, final_status, quantity, "
                         "limit_price, average_price FROM orders ORDER BY CAST(order_id AS INTEGER), version",
                         -1, &statement, nullptr) != SQLITE_OK) {
    return rows;
  }
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(statement, sqlite3_finalize);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    OrderLogRow row{text_column(statement, 0),
                    sqlite3_column_int64(statement, 1),
                    text_column(statement, 2),
                    text_column(statement, 3),
                    text_column(statement, 4),
                    text_column(statement, 5),
                    sqlite3_column_int(statement, 6) != 0,
                    sqlite3_column_double(statement, 7),
                    {},
                    {}};
    // A NULL price stays an empty optional rather than reading as 0.
    if (sqlite3_column_type(statement, 8) != SQLITE_NULL) row.limit_price = sqlite3_column_double(statement, 8);
    if (sqlite3_column_type(statement, 9) != SQLITE_NULL) row.average_price = sqlite3_column_double(statement, 9);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrune::e2e
