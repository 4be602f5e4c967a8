#pragma once
// An owned prepared SQLite statement that is run again and again with new values.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "order_log/sqlite_error.h"

struct sqlite3_stmt;

namespace kestrune::order_log {

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) noexcept = default;
  SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

  // Values are bound by parameter number. Absent values are bound as NULL. A bind that
  // fails is kept and reported by the next `execute`, so a row is bound in one run of
  // calls without a test after each.
  void bind_text(int index, const std::string& value);
  void bind_text(int index, const std::optional<std::string>& value);
  void bind_integer(int index, std::optional<std::int64_t> value);
  void bind_real(int index, std::optional<double> value);

  // Runs the statement with the values bound, which must produce no rows, and makes it
  // ready for the next values: how many rows it added, changed or deleted itself (not
  // through a trigger). The error is SQLite's: of the first failed bind (the statement is
  // then not run) or of the run.
  [[nodiscard]] std::expected<std::int64_t, SqliteError> execute();

  // Runs a query of one integer column with the values bound and makes it ready for the
  // next values: the first row's value, or none when there is no row.
  [[nodiscard]] std::expected<std::optional<std::int64_t>, SqliteError> query_integer();

  // Runs a query of one column with the values bound and makes it ready for the next
  // values: every row's value as text, in the order of the rows; NULL as the empty text.
  [[nodiscard]] std::expected<std::vector<std::string>, SqliteError> query_texts();

 private:
  friend class SqliteDatabase;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };

  explicit SqliteStatement(sqlite3_stmt* statement) : m_statement(statement) {}
  void keep_bind_result(int result);
  // The error of a failed bind, if any; then the statement is not run.
  std::optional<SqliteError> take_bind_error();
  void reset();

  std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
  std::optional<SqliteError> m_bind_error;
};

}  // namespace kestrune::order_log
