#include "order_log/order_log_database.h"

#include <fcntl.h>
#include <unistd.h>

#include "config/private_folders.h"
#include "text/json_writer.h"

namespace kestrune::order_log {
namespace {

// Files written by earlier versions rely on this table exactly as it stands.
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

// A row with the order id and version of an earlier row replaces it; SQLite counts NULLs
// as distinct, so an order without either always adds a row.
constexpr const char* insert_sql = R"(INSERT OR REPLACE INTO orders (
  account_id, order_id, order_chain_id, version, instrument, side, order_type, status,
  final_status, quantity, limit_price, average_price, filled_quantity, tif, issue_time,
  transaction_time, raw_json
) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17))";

// The JSON text that the page receives, which also holds the fields without a column.
std::string order_json(const model::Order& order) {
  std::string text;
  text::JsonWriter writer(text);
  model::write_json(writer, order);
  return text;
}

std::expected<void, std::string> write_row(SqliteStatement& insert, const std::string& account_id,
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

std::expected<void, std::string> create_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  if (folder.empty()) return {};
  if (auto error = config::create_private_folders(folder)) return std::unexpected(error.message());
  return {};
}

// A new log is readable by its owner only. SQLite gives the -wal and -shm files the mode of
// the database file, so creating that file first is enough. An existing file keeps its
// mode, and any other failure is left to SQLite's open to report in its own words.
void create_private_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

std::expected<SqliteDatabase, std::string> open_connection(const std::filesystem::path& path,
                                                           const OrderLogSettings& settings) {
  auto database = SqliteDatabase::open(path);
  if (!database) return database;
  if (auto busy = database->set_busy_timeout(settings.busy_timeout); !busy) return std::unexpected(busy.error());
  return database;
}

}  // namespace

std::expected<OrderLogDatabase, std::string> OrderLogDatabase::open(const std::filesystem::path& path,
                                                                    const OrderLogSettings& settings) {
  if (auto created = create_folder_of(path); !created) {
    return std::unexpected("Failed to create DB directory: " + created.error());
  }
  create_private_file(path);
  auto database = open_connection(path, settings);
  if (!database) return std::unexpected("Failed to open orders DB: " + database.error());
  if (auto wal = database->execute("PRAGMA journal_mode=WAL;"); !wal) {
    return std::unexpected("Failed to set WAL mode: " + wal.error());
  }
  // Each row is still its own commit, but in WAL mode NORMAL flushes to disk only at
  // checkpoints rather than once a row: a crash of the program loses no commit, a power
  // cut at most the last ones, and the logger keeps up with whole-list pushes.
  if (auto synchronous = database->execute("PRAGMA synchronous=NORMAL;"); !synchronous) {
    return std::unexpected("Failed to set synchronous mode: " + synchronous.error());
  }
  if (auto table = database->execute(create_table_sql); !table) {
    return std::unexpected("Failed to create orders table: " + table.error());
  }
  return OrderLogDatabase(std::move(*database));
}

std::expected<void, InsertFailure> OrderLogDatabase::insert(const std::string& account_id,
                                                            const std::vector<model::Order>& orders) {
  if (!m_insert) {
    auto prepared = m_database.prepare(insert_sql);
    if (!prepared) return std::unexpected(InsertFailure{0, prepared.error()});
    m_insert = std::move(*prepared);
  }
  for (std::size_t row = 0; row < orders.size(); ++row) {
    if (auto written = write_row(*m_insert, account_id, orders[row]); !written) {
      return std::unexpected(InsertFailure{row, std::move(written.error())});
    }
  }
  return {};
}

}  // namespace kestrune::order_log
