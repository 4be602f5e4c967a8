#include "order_log/orders_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "order_log/colliding_index.h"
#include "text/debug_text.h"

namespace kestrune::order_log {
namespace {

// Files written by earlier versions hold the table this statement made, and are written on
// as they are; a file's table is this program's when its columns and keys are declared as
// this makes them, whatever columns another tool added.
// Plain literals: the detached logger may still use them while the process exits.
constexpr const char* create_table_sql = R"(CREATE TABLE IF NOT EXISTS orders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  logged_at TEXT NOT NULL DEFAULT (datetime('now')),
  account_id TEXT,
  order_id TEXT,
  order_chain_id TEXT,
  version INTEGER,
  instrument TEXT,
  side TEXT,
  order_type TEXT,
  status TEXT,
  final_status INTEGER,
  quantity REAL,
  limit_price REAL,
  average_price REAL,
  filled_quantity REAL,
  tif TEXT,
  issue_time TEXT,
  transaction_time TEXT,
  raw_json TEXT,
  UNIQUE(order_id, version)
))";

// What already goes by the table's name: tables, views and indexes share one set of names,
// compared without case; a trigger's name stands apart.
constexpr const char* orders_kind_sql =
    "SELECT type FROM main.sqlite_master "
    "WHERE name = 'orders' COLLATE NOCASE AND type IN ('table', 'view', 'index')";

// The table's columns as declared (name, type, NOT NULL, default, primary key), one text
// each: what a row written into it holds. Sorted in the program, so that two lists compare
// by the same order.
constexpr const char* orders_columns_sql =
    "SELECT quote(name) || ' ' || quote(type) || ' ' || \"notnull\" || ' ' || quote(dflt_value) || ' ' || pk "
    "FROM pragma_table_info('orders', 'main')";

// What makes the table behave as this program's whatever columns it has besides: the
// columns of each of its UNIQUE constraints by their place and how each compares (the name
// SQLite gives a constraint's index holds the table's name as it was written), how many
// columns its primary key has (and, read apart, whether its row ids are AUTOINCREMENT). Which
// earlier row a row replaces, and that a later row has a higher id than any before.
constexpr const char* orders_keys_sql = R"(SELECT part FROM (
  SELECT 0 AS section, list.name AS constraint_name, info.seqno AS position,
         'UNIQUE ' || info.seqno || ' ' || quote(info.name) || ' ' || upper(info.coll) AS part
    FROM pragma_index_list('orders', 'main') AS list JOIN pragma_index_xinfo(list.name, 'main') AS info
   WHERE list.origin = 'u' AND info.key
  UNION ALL
  SELECT 1, '', 0, 'PRIMARY KEY ' || count(*) FROM pragma_table_info('orders', 'main') WHERE pk > 0
) ORDER BY section, constraint_name, position)";

// The table's column names, as declared.
constexpr const char* orders_column_names_sql = "SELECT name FROM pragma_table_info('orders', 'main')";

// A table's columns, sorted, its keys, and its column names.
struct TableShape {
  std::vector<std::string> columns;
  std::vector<std::string> keys;
  std::vector<std::string> names;
};

std::expected<TableShape, SqliteError> orders_shape(SqliteDatabase& database) {
  auto columns = database.query_texts(orders_columns_sql);
  if (!columns) return std::unexpected(columns.error());
  auto keys = database.query_texts(orders_keys_sql);
  if (!keys) return std::unexpected(keys.error());
  // From SQLite's reading of the declaration: a search of its text would also find the word
  // in a column another tool added.
  auto autoincrement = database.is_autoincrement("orders", "id");
  if (!autoincrement) return std::unexpected(autoincrement.error());
  keys->push_back(*autoincrement ? "AUTOINCREMENT" : "no AUTOINCREMENT");
  auto names = database.query_texts(orders_column_names_sql);
  if (!names) return std::unexpected(names.error());
  std::ranges::sort(*columns);
  return TableShape{std::move(*columns), std::move(*keys), std::move(*names)};
}

// This program's table as SQLite declares it, in a database of its own in memory.
std::expected<TableShape, SqliteError> own_shape() {
  auto reference = SqliteDatabase::open(":memory:");
  if (!reference) return std::unexpected(reference.error());
  if (auto made = create_orders_table(*reference); !made) return std::unexpected(made.error());
  return orders_shape(*reference);
}

// In SQLite's own words for a name already taken.
std::string already_named_orders(const std::string& kind) {
  return "there is already " + std::string(kind == "index" ? "an " : "a ") + kind + " named orders";
}

}  // namespace

std::expected<std::optional<std::string>, SqliteError> foreign_orders(SqliteDatabase& database) {
  auto kind = database.query_texts(orders_kind_sql);
  if (!kind) return std::unexpected(kind.error());
  if (kind->empty()) return std::nullopt;
  if (kind->front() != "table") return already_named_orders(kind->front());
  auto found = orders_shape(database);
  if (!found) return std::unexpected(found.error());
  auto own = own_shape();
  if (!own) return std::unexpected(own.error());
  // Columns another tool added (a trader's notes) leave the table this program's: its rows
  // name their columns, and the added ones are left empty.
  if (!std::ranges::includes(found->columns, own->columns)) return already_named_orders("table") + " with other columns";
  if (found->keys != own->keys) return already_named_orders("table") + " with its keys declared otherwise";
  auto colliding = colliding_unique_index(database, own->names);
  if (!colliding) return std::unexpected(colliding.error());
  if (*colliding) return "there is already a unique index on orders by other columns: " + text::line_safe(**colliding);
  return std::nullopt;
}

std::expected<void, SqliteError> create_orders_table(SqliteDatabase& database) {
  return database.execute(create_table_sql);
}

}  // namespace kestrune::order_log
