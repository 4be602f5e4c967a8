/*
 * Wraps one prepared statement run many times: each bind keeps only its first failure instead of
 * returning it, and each of the three runs hands that kept error back without stepping, otherwise
 * steps and reads the result, then always resets and clears the bindings. So every run starts from
 * unbound parameters, and a failed bind spoils only the one run after it.
 */
#include "order_log/sqlite_statement.h"

#include <sqlite3.h>

#include <utility>

namespace kestrune::order_log {
namespace {

// The message comes from the statement's connection, so this must be called straight after the
// failing call, before another call on that connection sets a new message.
SqliteError error_of(sqlite3_stmt* statement, int code) {
  return {sqlite3_errmsg(sqlite3_db_handle(statement)), code};
}

}  // namespace

void SqliteStatement::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

// Only the earliest failure is kept: binding index 0 (out of range) and then a good value still
// reports the range error.
void SqliteStatement::keep_bind_result(int result) {
  if (result != SQLITE_OK && !m_bind_error) m_bind_error = error_of(m_statement.get(), result);
}

void SqliteStatement::bind_text(int index, const std::string& value) {
  // SQLite copies the text, so the value need not outlive the call.
  keep_bind_result(
      sqlite3_bind_text64(m_statement.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

// An empty optional stores NULL, while an empty string stores empty text, so the two stay apart in
// the table.
void SqliteStatement::bind_text(int index, const std::optional<std::string>& value) {
  if (value) {
    bind_text(index, *value);
  } else {
    keep_bind_result(sqlite3_bind_null(m_statement.get(), index));
  }
}

void SqliteStatement::bind_integer(int index, std::optional<std::int64_t> value) {
  keep_bind_result(value ? sqlite3_bind_int64(m_statement.get(), index, *value)
                         : sqlite3_bind_null(m_statement.get(), index));
}

void SqliteStatement::bind_real(int index, std::optional<double> value) {
  keep_bind_result(value ? sqlite3_bind_double(m_statement.get(), index, *value)
                         : sqlite3_bind_null(m_statement.get(), index));
}

// Clearing the kept error as it is taken keeps it from failing the next row as well.
std::optional<SqliteError> SqliteStatement::take_bind_error() { return std::exchange(m_bind_error, std::nullopt); }

// Clearing the bindings means a parameter left unbound on the next row is stored as NULL, not as
// the previous row's value.
void SqliteStatement::reset() {
  sqlite3_reset(m_statement.get());
  sqlite3_clear_bindings(m_statement.get());
}

// Any step result other than SQLITE_DONE fails the run, SQLITE_ROW included, so a statement that
// yields rows is reported as an error rather than drained.
std::expected<std::int64_t, SqliteError> SqliteStatement::execute() {
  std::expected<std::int64_t, SqliteError> outcome;
  if (auto bind_error = take_bind_error()) {
    outcome = std::unexpected(std::move(*bind_error));
  } else if (const int result = sqlite3_step(m_statement.get()); result != SQLITE_DONE) {
    outcome = std::unexpected(error_of(m_statement.get(), result));
  } else {
    outcome = sqlite3_changes64(sqlite3_db_handle(m_statement.get()));
  }
  reset();
  return outcome;
}

std::expected<std::optional<std::int64_t>, SqliteError> SqliteStatement::query_integer() {
  // A default-built outcome already holds "none", so a query that ends with no row needs no branch
  // of its own; only the first row is read, and the reset drops the rest.
  std::expected<std::optional<std::int64_t>, SqliteError> outcome;
  if (auto bind_error = take_bind_error()) {
    outcome = std::unexpected(std::move(*bind_error));
  } else if (const int result = sqlite3_step(m_statement.get()); result == SQLITE_ROW) {
    // A NULL in the column reads as 0 here, not as none.
    outcome = sqlite3_column_int64(m_statement.get(), 0);
  } else if (result != SQLITE_DONE) {
    outcome = std::unexpected(error_of(m_statement.get(), result));
  }
  reset();
  return outcome;
}

std::expected<std::vector<std::string>, SqliteError> SqliteStatement::query_texts() {
  // A default-built outcome holds an empty list, which is the answer for a query with no rows.
  std::expected<std::vector<std::string>, SqliteError> outcome;
  if (auto bind_error = take_bind_error()) {
    outcome = std::unexpected(std::move(*bind_error));
  } else {
    int result = SQLITE_OK;
    while ((result = sqlite3_step(m_statement.get())) == SQLITE_ROW) {
      // The text first, then its length in bytes, which the text's conversion sets.
      const unsigned char* text = sqlite3_column_text(m_statement.get(), 0);
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), 0));
      outcome->emplace_back(text != nullptr ? std::string(reinterpret_cast<const char*>(text), length) : std::string());
    }
    // An error after some rows replaces the rows read so far; no part of the list is returned.
    if (result != SQLITE_DONE) outcome = std::unexpected(error_of(m_statement.get(), result));
  }
  reset();
  return outcome;
}

}  // namespace kestrune::order_log
