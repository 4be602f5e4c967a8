#pragma once
// The `orders` table as this program declares it, for tests that build a file another tool
// changed.
#include <string>

namespace kestrune::order_log {

// The columns as this program declares them, without its UNIQUE constraint.
inline const std::string program_columns =
    "id INTEGER PRIMARY KEY AUTOINCREMENT, logged_at TEXT NOT NULL DEFAULT (datetime('now')), account_id TEXT, "
    "order_id TEXT, order_chain_id TEXT, version INTEGER, instrument TEXT, side TEXT, order_type TEXT, status TEXT, "
    "final_status INTEGER, quantity REAL, limit_price REAL, average_price REAL, filled_quantity REAL, tif TEXT, "
    "issue_time TEXT, transaction_time TEXT, raw_json TEXT";

// This program's table, as it makes it.
inline const std::string program_table = "CREATE TABLE orders (" + program_columns + ", UNIQUE(order_id, version))";

}  // namespace kestrune::order_log
