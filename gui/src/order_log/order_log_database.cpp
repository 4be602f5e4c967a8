#include "order_log/order_log_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "config/private_folders.h"
#include "order_log/orders_table.h"
#include "text/json_writer.h"

namespace kestrune::order_log {
namespace {

// Plain literals: the detached logger may still use them while the process exits.
// A row with the order id and version of an earlier row takes that row's place: the
// program's columns get the new content, and the id and time of an added row, which
// `excluded` holds (AUTOINCREMENT hands out that id as for an added row); the columns
// another tool added keep what it wrote there. SQLite counts NULLs as distinct, so an order
// without an id or a version always adds a row.
constexpr const char* insert_sql = R"(INSERT INTO orders (
  account_id, order_id, order_chain_id, version, instrument, side, order_type, status,
  final_status, quantity, limit_price, average_price, filled_quantity, tif, issue_time,
  transaction_time, raw_json
) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)
ON CONFLICT (order_id, version) DO UPDATE SET
  id = excluded.id, logged_at = excluded.logged_at, account_id = excluded.account_id,
  order_chain_id = excluded.order_chain_id, instrument = excluded.instrument, side = excluded.side,
  order_type = excluded.order_type, status = excluded.status, final_status = excluded.final_status,
  quantity = excluded.quantity, limit_price = excluded.limit_price, average_price = excluded.average_price,
  filled_quantity = excluded.filled_quantity, tif = excluded.tif, issue_time = excluded.issue_time,
  transaction_time = excluded.transaction_time, raw_json = excluded.raw_json)";

// AUTOINCREMENT never hands out an id twice, and each row gets a higher one than any before.
constexpr const char* newest_row_id_sql = "SELECT ifnull(max(id), 0) FROM orders";
constexpr const char* version_after_sql =
    "SELECT 1 FROM orders WHERE order_id = ?1 AND version = ?2 AND id > ?3 LIMIT 1";

using Clock = std::chrono::steady_clock;

// How long a write sleeps between looks at a lock that another connection holds.
constexpr std::chrono::milliseconds busy_step{5};

// The JSON text that the page receives, which also holds the fields without a column.
std::string order_json(const model::Order& order) {
  std::string text;
  text::JsonWriter writer(text);
  model::write_json(writer, order);
  return text;
}

std::expected<std::int64_t, SqliteError> write_row(SqliteStatement& insert, const std::string& account_id,
                                                   const model::Order& order) {
  insert.bind_text(1, account_id);
  insert.bind_text(2, order.order_id);
  insert.bind_text(3, order.order_chain_id);
  insert.bind_integer(4, order.version);
  insert.bind_text(5, order.instrument);
  insert.bind_text(6, order.side);
  insert.bind_text(7, order.order_type);
  insert.bind_text(8, order.status);
  insert.bind_integer(9, order.final_status.transform([](bool final) -> std::int64_t { return final ? 1 : 0; }));
  insert.bind_real(10, order.quantity);
  insert.bind_real(11, order.limit_price);
  insert.bind_real(12, order.average_price);
  insert.bind_real(13, order.filled_quantity);
  insert.bind_text(14, order.tif);
  insert.bind_text(15, order.issue_time);
  insert.bind_text(16, order.transaction_time);
  insert.bind_text(17, order_json(order));
  return insert.execute();
}

// SQLite reports a folder it cannot enter as a file it cannot open; one it cannot create is
// the same failure, and passes as it does once the folder can be made.
std::expected<void, SqliteError> create_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  if (folder.empty()) return {};
  if (auto error = config::create_private_folders(folder)) {
    return std::unexpected(SqliteError{error.message(), SQLITE_CANTOPEN});
  }
  return {};
}

// A new log is readable by its owner only. SQLite gives the -wal and -shm files the mode of
// the database file, so creating that file first is enough. An existing file keeps its
// mode, and any other failure is left to SQLite's open to report in its own words.
void create_private_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// A write waits for another connection's lock up to the busy timeout, as SQLite's own busy
// timeout would, but no longer once the logger must stop, which may come while it waits.
SqliteDatabase::BusyHandler busy_wait(std::chrono::milliseconds timeout, WriteStop stop) {
  return [timeout, stop = std::move(stop), timeout_at = Clock::time_point{}](int calls_before) mutable {
    const auto now = Clock::now();
    if (calls_before == 0) timeout_at = now + timeout;
    if (now >= timeout_at || stop()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(busy_step, timeout_at - now));
    return true;
  };
}

std::expected<SqliteDatabase, SqliteError> open_connection(const std::filesystem::path& path,
                                                           const app::OrderLogSettings& settings, WriteStop stop) {
  auto database = SqliteDatabase::open(path);
  if (!database) return database;
  if (auto busy = database->set_busy_handler(busy_wait(settings.busy_timeout, std::move(stop))); !busy) {
    return std::unexpected(busy.error());
  }
  return database;
}

// The error of a setup step, its text led by the step's own words.
SqliteError step_failed(const char* step, SqliteError error) {
  error.text = step + error.text;
  return error;
}

}  // namespace

std::expected<OrderLogDatabase, SqliteError> OrderLogDatabase::open(const std::filesystem::path& path,
                                                                    const app::OrderLogSettings& settings,
                                                                    WriteStop stop) {
  if (auto created = create_folder_of(path); !created) {
    return std::unexpected(step_failed("Failed to create DB directory: ", created.error()));
  }
  create_private_file(path);
  auto database = open_connection(path, settings, std::move(stop));
  if (!database) return std::unexpected(step_failed("Failed to open orders DB: ", database.error()));
  // Looked at before anything is written: a file that holds something else by the table's
  // name is not this program's, and is left as it is, its journal mode included.
  auto foreign = foreign_orders(*database);
  if (!foreign) return std::unexpected(step_failed("Failed to open orders DB: ", foreign.error()));
  if (*foreign) {
    return std::unexpected(step_failed("Failed to create orders table: ", SqliteError{**foreign, SQLITE_ERROR}));
  }
  if (auto wal = database->execute("PRAGMA journal_mode=WAL;"); !wal) {
    return std::unexpected(step_failed("Failed to set WAL mode: ", wal.error()));
  }
  // Each row is still its own commit, but in WAL mode NORMAL flushes to disk only at
  // checkpoints rather than once a row: a crash of the program loses no commit, a power
  // cut at most the last ones, and the logger keeps up with whole-list pushes.
  if (auto synchronous = database->execute("PRAGMA synchronous=NORMAL;"); !synchronous) {
    return std::unexpected(step_failed("Failed to set synchronous mode: ", synchronous.error()));
  }
  if (auto table = create_orders_table(*database); !table) {
    return std::unexpected(step_failed("Failed to create orders table: ", table.error()));
  }
  return OrderLogDatabase(std::move(*database));
}

std::expected<SqliteStatement*, SqliteError> OrderLogDatabase::prepared(std::optional<SqliteStatement>& statement,
                                                                        const char* sql) {
  if (!statement) {
    auto made = m_database.prepare(sql);
    if (!made) return std::unexpected(made.error());
    statement = std::move(*made);
  }
  return &*statement;
}

std::expected<void, SqliteError> OrderLogDatabase::insert(const std::string& account_id, const model::Order& order) {
  auto insert = prepared(m_insert, insert_sql);
  if (!insert) return std::unexpected(insert.error());
  auto changed = write_row(**insert, account_id, order);
  if (!changed) return std::unexpected(changed.error());
  // SQLite reports success when another tool's trigger ignores the row; for the log it is
  // a row refused for good.
  if (*changed == 0) {
    return std::unexpected(SqliteError{"the row was ignored, none added or replaced", SQLITE_CONSTRAINT});
  }
  return {};
}

std::expected<std::int64_t, SqliteError> OrderLogDatabase::newest_row_id() {
  auto query = prepared(m_newest_row_id, newest_row_id_sql);
  if (!query) return std::unexpected(query.error());
  auto newest = (*query)->query_integer();
  if (!newest) return std::unexpected(newest.error());
  return newest->value_or(0);
}

std::expected<bool, SqliteError> OrderLogDatabase::holds_version_after(const model::Order& order,
                                                                       std::int64_t row_id) {
  if (!order.order_id || !order.version) return false;
  auto query = prepared(m_version_after, version_after_sql);
  if (!query) return std::unexpected(query.error());
  (*query)->bind_text(1, *order.order_id);
  (*query)->bind_integer(2, order.version);
  (*query)->bind_integer(3, row_id);
  auto found = (*query)->query_integer();
  if (!found) return std::unexpected(found.error());
  return found->has_value();
}

}  // namespace kestrune::order_log
