#pragma once
// The "orders.db" file: one table `orders` with a row for each version of each order,
// which later versions of the same order add to and a repeat of the same version replaces.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/order.h"
#include "order_log/order_log_settings.h"
#include "order_log/sqlite_database.h"

namespace kestrune::order_log {

// A list that was not written completely: how many of its rows were, and SQLite's message.
struct InsertFailure {
  std::size_t written = 0;
  std::string message;
};

class OrderLogDatabase {
 public:
  // Creates the missing folders (0700), opens or creates the file (0600) in WAL mode and
  // creates the table; folders and files already there keep their modes. The error names
  // the step that failed and its cause.
  [[nodiscard]] static std::expected<OrderLogDatabase, std::string> open(const std::filesystem::path& path,
                                                                         const OrderLogSettings& settings);

  // One row per order, in list order, each committed by itself. The first failure stops
  // the list: rows written before it stay, the rest are not written.
  [[nodiscard]] std::expected<void, InsertFailure> insert(const std::string& account_id,
                                                          const std::vector<model::Order>& orders);

 private:
  explicit OrderLogDatabase(SqliteDatabase database) : m_database(std::move(database)) {}

  SqliteDatabase m_database;
  // Prepared at the first insert and kept for the connection's life.
  std::optional<SqliteStatement> m_insert;
};

}  // namespace kestrune::order_log
