#pragma once
// An owned SQLite connection, used by one thread. Errors are SQLite's own messages and codes.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "order_log/sqlite_error.h"
#include "order_log/sqlite_statement.h"

struct sqlite3;

namespace kestrune::order_log {

class SqliteDatabase {
 public:
  // Opens the file for reading and writing, creating it when it does not exist.
  [[nodiscard]] static std::expected<SqliteDatabase, SqliteError> open(const std::filesystem::path& path);

  // Called each time a statement finds a lock held by another connection, with the number
  // of calls before it for the same lock. The statement tries again while it returns true
  // and otherwise fails with SQLite's busy error.
  using BusyHandler = std::function<bool(int calls_before)>;
  [[nodiscard]] std::expected<void, SqliteError> set_busy_handler(BusyHandler handler);

  // Runs SQL text that takes no values; rows it returns are dropped.
  [[nodiscard]] std::expected<void, SqliteError> execute(const std::string& sql);

  // Prepares a statement that will be run many times.
  [[nodiscard]] std::expected<SqliteStatement, SqliteError> prepare(const std::string& sql);

  // Runs a query of one column once, with `values` bound to ?1, ?2, and so on: every row's
  // value as text, in the order of the rows; NULL as the empty text.
  [[nodiscard]] std::expected<std::vector<std::string>, SqliteError> query_texts(
      const std::string& sql, const std::vector<std::string>& values = {});

  // Whether the column of a table of the main database takes AUTOINCREMENT row ids, as SQLite
  // reads the table's declaration; false when the table has no such column.
  [[nodiscard]] std::expected<bool, SqliteError> is_autoincrement(const std::string& table, const std::string& column);

 private:
  struct Close {
    void operator()(sqlite3* database) const;
  };

  explicit SqliteDatabase(std::unique_ptr<sqlite3, Close> database) : m_database(std::move(database)) {}
  SqliteError error(int code) const;

  // On the heap, where SQLite finds it however often this object moves; declared first so
  // that it outlives the connection.
  std::unique_ptr<BusyHandler> m_busy_handler;
  std::unique_ptr<sqlite3, Close> m_database;
};

}  // namespace kestrune::order_log
