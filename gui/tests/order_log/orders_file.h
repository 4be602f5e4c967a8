/*
 * Opens a SQLite connection of its own to a database file. execute runs SQL for its effects; rows
 * runs one query and returns each row as variants tagged by the storage class SQLite reports. A
 * failing call throws std::runtime_error carrying SQLite's error message. Copying is disabled, so
 * only one object closes the connection, in its destructor.
 */
#pragma once
// Test access to an "orders.db" file through a connection of the test's own: statements
// run and rows read back with the type SQLite stored each value as.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace kestrune::order_log {

// NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class OrdersFile {
 public:
  explicit OrdersFile(const std::filesystem::path& path, int open_flags = SQLITE_OPEN_READWRITE) {
    if (sqlite3_open_v2(path.c_str(), &m_database, open_flags, nullptr) != SQLITE_OK) {
      fail("open");
    }
    // While another connection holds a lock, calls wait up to 5 seconds instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(m_database, 5'000);
  }
  OrdersFile(const OrdersFile&) = delete;
  OrdersFile& operator=(const OrdersFile&) = delete;
  ~OrdersFile() { sqlite3_close_v2(m_database); }

  void execute(const std::string& sql) {
    // sqlite3_exec runs each statement in the string in turn, stopping at the first that fails.
    if (sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }

  std::vector<SqlRow> rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in sql is compiled; -1 reads it up to its terminating NUL.
    if (sqlite3_prepare_v2(m_database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sql);
    std::vector<SqlRow> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      SqlRow& row = rows.emplace_back();
      for (int column = 0; column < sqlite3_column_count(statement); ++column) row.push_back(value(statement, column));
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  static SqlValue value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_INTEGER:
        return std::int64_t{sqlite3_column_int64(statement, column)};
      case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
      case SQLITE_NULL:
        return std::monostate{};
      default:
        // TEXT and BLOB both land here; the length comes from sqlite3_column_bytes after the text
        // call, so embedded NUL bytes survive.
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
  }

  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(m_database));
  }

  sqlite3* m_database = nullptr;
};

}  // namespace kestrune::order_log
