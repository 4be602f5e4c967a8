#include "order_log/sqlite_database.h"

#include <sqlite3.h>

namespace kestrune::order_log {

// close_v2 defers the close until the connection's last statement is finalized, so the
// order in which a statement and its connection go does not matter.
void SqliteDatabase::Close::operator()(sqlite3* database) const { sqlite3_close_v2(database); }

SqliteError SqliteDatabase::error(int code) const { return {sqlite3_errmsg(m_database.get()), code}; }

std::expected<SqliteDatabase, SqliteError> SqliteDatabase::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite hands back a connection even when the open failed; it carries the message and
  // must be closed all the same.
  SqliteDatabase database{std::unique_ptr<sqlite3, Close>(handle)};
  if (result != SQLITE_OK) {
    return std::unexpected(handle != nullptr ? database.error(result) : SqliteError{sqlite3_errstr(result), result});
  }
  return database;
}

std::expected<void, SqliteError> SqliteDatabase::set_busy_handler(BusyHandler handler) {
  m_busy_handler = std::make_unique<BusyHandler>(std::move(handler));
  const auto call = [](void* context, int calls_before) -> int {
    return (*static_cast<BusyHandler*>(context))(calls_before) ? 1 : 0;
  };
  if (const int result = sqlite3_busy_handler(m_database.get(), call, m_busy_handler.get()); result != SQLITE_OK) {
    return std::unexpected(error(result));
  }
  return {};
}

std::expected<void, SqliteError> SqliteDatabase::execute(const std::string& sql) {
  if (const int result = sqlite3_exec(m_database.get(), sql.c_str(), nullptr, nullptr, nullptr); result != SQLITE_OK) {
    return std::unexpected(error(result));
  }
  return {};
}

std::expected<SqliteStatement, SqliteError> SqliteDatabase::prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v3(m_database.get(), sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(error(result));
  }
  return SqliteStatement(statement);
}

std::expected<std::vector<std::string>, SqliteError> SqliteDatabase::query_texts(
    const std::string& sql, const std::vector<std::string>& values) {
  auto query = prepare(sql);
  if (!query) return std::unexpected(query.error());
  for (std::size_t value = 0; value < values.size(); ++value) query->bind_text(static_cast<int>(value) + 1, values[value]);
  return query->query_texts();
}

std::expected<bool, SqliteError> SqliteDatabase::is_autoincrement(const std::string& table, const std::string& column) {
  int autoincrement = 0;
  const int result = sqlite3_table_column_metadata(m_database.get(), "main", table.c_str(), column.c_str(), nullptr,
                                                   nullptr, nullptr, nullptr, &autoincrement);
  // SQLITE_ERROR is how it says the table has no such column.
  if (result == SQLITE_ERROR) return false;
  if (result != SQLITE_OK) return std::unexpected(error(result));
  return autoincrement != 0;
}

}  // namespace kestrune::order_log
