#pragma once
// Reads back what the order logger wrote, waiting for rows that are still on their way.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::connection::testing {

// The first column of each row of `query`, as text, in the query's order; empty while the
// file or table is missing. A read that meets the logger closing the file (its last
// checkpoint locks it) waits for it rather than coming back empty.
inline std::vector<std::string> logged_texts(const std::filesystem::path& db, const char* query) {
  std::vector<std::string> rows;
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(db.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(connection, 5'000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, query, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(connection);
  return rows;
}

// "order_id/version" of every row, oldest first; NULL as "NULL" and 0.
inline std::vector<std::string> logged_order_versions(const std::filesystem::path& db) {
  return logged_texts(db, "SELECT ifnull(order_id, 'NULL') || '/' || ifnull(version, 0) FROM orders ORDER BY id");
}

// "account_id:order_id" of every row, oldest first.
inline std::vector<std::string> logged_order_accounts(const std::filesystem::path& db) {
  return logged_texts(db, "SELECT account_id || ':' || order_id FROM orders ORDER BY id");
}

// The rows once there are at least `count`, or what there is after `limit`.
inline std::vector<std::string> wait_for_logged_orders(const std::filesystem::path& db, std::size_t count,
                                                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto rows = logged_order_versions(db);
    if (rows.size() >= count || std::chrono::steady_clock::now() >= deadline) return rows;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// "id:order_id/version" of every row, oldest first (a row written again gets a new id), once
// they equal `expected`, or what there is after `limit`.
inline std::vector<std::string> wait_for_logged_row_ids(const std::filesystem::path& db,
                                                        const std::vector<std::string>& expected,
                                                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto rows = logged_texts(db, "SELECT id || ':' || order_id || '/' || version FROM orders ORDER BY id");
    if (rows == expected || std::chrono::steady_clock::now() >= deadline) return rows;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kestrune::connection::testing
