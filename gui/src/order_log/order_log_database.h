#pragma once
// The "orders.db" file: one table `orders` with a row for each version of each order,
// which later versions of the same order add to and a repeat of the same version replaces,
// keeping what another tool wrote into columns it added.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/order_log_settings.h"
#include "model/order.h"
#include "order_log/sqlite_database.h"
#include "order_log/sqlite_error.h"
#include "order_log/write_stop.h"

namespace kestrune::order_log {

class OrderLogDatabase {
 public:
  // Creates the missing folders (0700), opens or creates the file (0600) in WAL mode and
  // creates the table; folders and files already there keep their modes. A file that holds
  // something other than this program's table by the table's name, or a unique index another
  // tool put on it, is left as it was. The error's text names the step that failed and its
  // cause. A write waits for another connection's lock up to the settings' busy timeout,
  // and no longer once `stop` says so.
  [[nodiscard]] static std::expected<OrderLogDatabase, SqliteError> open(const std::filesystem::path& path,
                                                                         const app::OrderLogSettings& settings,
                                                                         WriteStop stop);

  // The order's row, committed by itself. A row the file takes without adding or replacing
  // one (another tool's trigger ignored it) fails as a row refused for good.
  [[nodiscard]] std::expected<void, SqliteError> insert(const std::string& account_id, const model::Order& order);

  // The highest row id in the table; every row written later gets a higher one.
  [[nodiscard]] std::expected<std::int64_t, SqliteError> newest_row_id();

  // Whether the table holds a row of the order's id and version with an id above `row_id`:
  // written after that id was the newest. Never for an order without an id or a version.
  [[nodiscard]] std::expected<bool, SqliteError> holds_version_after(const model::Order& order, std::int64_t row_id);

 private:
  explicit OrderLogDatabase(SqliteDatabase database) : m_database(std::move(database)) {}

  // `statement`, prepared from `sql` at its first use and kept for the connection's life.
  std::expected<SqliteStatement*, SqliteError> prepared(std::optional<SqliteStatement>& statement, const char* sql);

  SqliteDatabase m_database;
  std::optional<SqliteStatement> m_insert;
  std::optional<SqliteStatement> m_newest_row_id;
  std::optional<SqliteStatement> m_version_after;
};

}  // namespace kestrune::order_log
