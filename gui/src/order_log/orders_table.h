#pragma once
// The table `orders` of "orders.db", as this program creates it and as every earlier version
// created it, and whether the table a file already holds under that name is that table.
#include <expected>
#include <optional>
#include <string>

#include "order_log/sqlite_database.h"
#include "order_log/sqlite_error.h"

namespace kestrune::order_log {

// Why the file's `orders` is not this program's table ("there is already a view named
// orders"), or none when the file has no `orders` yet or holds this program's table: each of
// its columns declared alike, the same keys (its UNIQUE constraint compared byte for byte,
// primary key and AUTOINCREMENT), whatever columns another tool added, and no unique index
// of another tool on which a row the program writes could collide with another row. Reads
// the file only; the error is SQLite's when the file cannot be read (a file that is no
// database, a lock).
[[nodiscard]] std::expected<std::optional<std::string>, SqliteError> foreign_orders(SqliteDatabase& database);

// Creates the table when the file has none.
[[nodiscard]] std::expected<void, SqliteError> create_orders_table(SqliteDatabase& database);

}  // namespace kestrune::order_log
