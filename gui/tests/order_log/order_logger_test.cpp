// The order logger against real SQLite files: the table it sets up, the row of each order
// version, replacement and NULL keys, failures of the setup and of single inserts, and its
// lines on standard error. The logger runs on the test's thread over a channel filled
// beforehand, except where its own thread is the point.
#include "order_log/order_logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/gui_state.h"
#include "captured_stderr.h"
#include "logger_alone.h"
#include "order_log/order_log_shutdown.h"
#include "order_log/queue_order_log.h"
#include "order_log_messages.h"
#include "orders_file.h"
#include "polling.h"
#include "program_orders_table.h"
#include "scoped_env.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;
using app::OrderLogMessage;
using app::OrderLogOrders;
using app::OrderLogShutdown;

const SqlValue null = std::monostate{};

// Every field that has a column, and some that live only in the JSON text.
model::Order full_order() {
  model::Order full = logged_order("101", 3);
  full.account = "ACC-1";
  full.order_code = "OC-7";
  full.client_order_id = "c-1";
  full.order_type = "LIMIT";
  full.final_status = false;
  full.side = "BUY";
  full.tif = "DAY";
  model::OrderLeg leg;
  leg.instrument = "AAPL";
  leg.quantity = 100.0;
  full.legs = std::vector<model::OrderLeg>{leg};
  full.issue_time = "2025-01-15T14:30:00Z";
  full.transaction_time = "2025-01-15T14:30:01Z";
  full.order_chain_id = "55";
  full.quantity = 100.0;
  full.limit_price = 187.25;
  full.average_price = 0.0;
  full.filled_quantity = 0.0;
  full.remaining_quantity = 100.0;
  full.reject_reason = "none";
  return full;
}

class OrderLoggerTest : public ::testing::Test {
 protected:
  // Runs the logger over `messages` until it ends and returns what it wrote to standard
  // error.
  std::string run_logger(std::vector<OrderLogMessage> messages, const app::OrderLogSettings& settings = {}) {
    return run_logger_on(db, std::move(messages), settings);
  }
  std::string run_logger_on(const std::filesystem::path& path, std::vector<OrderLogMessage> messages,
                            const app::OrderLogSettings& settings = {}) {
    auto receiver = channel_with(std::move(messages));
    testing::internal::CaptureStderr();
    run_logger_alone(path, std::move(receiver), settings);
    return testing::internal::GetCapturedStderr();
  }
  std::string started_line() const { return "[order-logger] started, db=" + db.string() + "\n"; }

  config::TempFolder folder;
  std::filesystem::path db = folder.path() / "orders.db";
};

TEST_F(OrderLoggerTest, SetsUpTheTableInWalModeAndEndsOnShutdown) {
  EXPECT_EQ(run_logger({OrderLogShutdown{}}), started_line() + "[order-logger] shutting down\n");

  OrdersFile file(db);
  EXPECT_EQ(file.rows("PRAGMA journal_mode"), std::vector<SqlRow>{{"wal"}});
  // name, declared type, NOT NULL, default, primary key
  const std::vector<SqlRow> columns = {
      {"id", "INTEGER", std::int64_t{0}, null, std::int64_t{1}},
      {"logged_at", "TEXT", std::int64_t{1}, "datetime('now')", std::int64_t{0}},
      {"account_id", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"order_id", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"order_chain_id", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"version", "INTEGER", std::int64_t{0}, null, std::int64_t{0}},
      {"instrument", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"side", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"order_type", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"status", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"final_status", "INTEGER", std::int64_t{0}, null, std::int64_t{0}},
      {"quantity", "REAL", std::int64_t{0}, null, std::int64_t{0}},
      {"limit_price", "REAL", std::int64_t{0}, null, std::int64_t{0}},
      {"average_price", "REAL", std::int64_t{0}, null, std::int64_t{0}},
      {"filled_quantity", "REAL", std::int64_t{0}, null, std::int64_t{0}},
      {"tif", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"issue_time", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"transaction_time", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
      {"raw_json", "TEXT", std::int64_t{0}, null, std::int64_t{0}},
  };
  EXPECT_EQ(file.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('orders')"), columns);
  EXPECT_EQ(file.rows("SELECT name FROM pragma_index_info("
                      "(SELECT name FROM pragma_index_list('orders') WHERE \"unique\" AND origin = 'u'))"),
            (std::vector<SqlRow>{{"order_id"}, {"version"}}));
  EXPECT_EQ(file.rows("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"),
            std::vector<SqlRow>{{std::int64_t{1}}});  // AUTOINCREMENT
}

TEST_F(OrderLoggerTest, AnOrderFillsItsColumnsAndItsWholeJsonText) {
  const model::Order full = full_order();
  const std::string lines = run_logger({OrderLogOrders{"ACC-1", {full}}, OrderLogShutdown{}});
  EXPECT_EQ(lines, started_line() + "[order-logger] shutting down\n");

  OrdersFile file(db);
  const auto rows = file.rows(
      "SELECT account_id, order_id, order_chain_id, version, instrument, side, order_type, status, final_status, "
      "quantity, limit_price, average_price, filled_quantity, tif, issue_time, transaction_time, raw_json, "
      "typeof(id), datetime(logged_at) IS logged_at FROM orders");
  ASSERT_EQ(rows.size(), 1u);
  const SqlRow expected = {"ACC-1",
                           "101",
                           "55",
                           std::int64_t{3},
                           "AAPL",
                           "BUY",
                           "LIMIT",
                           "WORKING",
                           std::int64_t{0},
                           100.0,
                           187.25,
                           0.0,
                           0.0,
                           "DAY",
                           "2025-01-15T14:30:00Z",
                           "2025-01-15T14:30:01Z",
                           json_of(full),
                           "integer",
                           std::int64_t{1}};  // logged_at is SQLite's own date-time text
  EXPECT_EQ(rows[0], expected);
  // Fields without a column of their own live in the JSON text.
  EXPECT_NE(std::get<std::string>(rows[0][16]).find(R"("rejectReason":"none")"), std::string::npos);
}

TEST_F(OrderLoggerTest, AbsentFieldsAreNullAndTheFinalFlagIsOneOrZero) {
  model::Order final_order = logged_order("1", 1);
  final_order.final_status = true;
  model::Order open_order = logged_order("2", 1);
  open_order.final_status = false;
  const model::Order bare;
  run_logger({OrderLogOrders{"ACC-1", {final_order, open_order, bare}}});

  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT order_id, final_status FROM orders ORDER BY id"),
            (std::vector<SqlRow>{{"1", std::int64_t{1}}, {"2", std::int64_t{0}}, {null, null}}));
  const auto rows = file.rows(
      "SELECT account_id, order_id, order_chain_id, version, instrument, side, order_type, status, final_status, "
      "quantity, limit_price, average_price, filled_quantity, tif, issue_time, transaction_time, raw_json "
      "FROM orders WHERE order_id IS NULL");
  ASSERT_EQ(rows.size(), 1u);
  SqlRow expected(17, null);
  expected.front() = "ACC-1";
  expected.back() = json_of(bare);
  EXPECT_EQ(rows[0], expected);
}

TEST_F(OrderLoggerTest, TheSameOrderVersionReplacesItsRowAndANewVersionAddsOne) {
  run_logger({OrderLogOrders{"ACC-1", {logged_order("7", 1, "PENDING"), logged_order("7", 2, "WORKING")}},
              OrderLogOrders{"ACC-1", {logged_order("7", 1, "REPLAYED")}}, OrderLogShutdown{}});

  OrdersFile file(db);
  const auto rows = file.rows("SELECT version, status FROM orders ORDER BY id");
  EXPECT_EQ(rows, (std::vector<SqlRow>{{std::int64_t{2}, "WORKING"}, {std::int64_t{1}, "REPLAYED"}}));
}

TEST_F(OrderLoggerTest, AnOrderWithoutIdOrVersionAddsARowEveryTime) {
  const std::vector<model::Order> orders = {logged_order(std::nullopt, 1), logged_order("8", std::nullopt)};
  run_logger({OrderLogOrders{"ACC-1", orders}, OrderLogOrders{"ACC-1", orders}});

  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{4}}});
}

void refuse_status_refused(const std::filesystem::path& db) {
  OrdersFile file(db);
  file.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON orders WHEN NEW.status = 'REFUSED' "
      "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
}

// The file refuses the third row for good: that row is dropped with one line naming it, and
// every row after it is written, in this message and the next.
TEST_F(OrderLoggerTest, ARowTheFileRefusesForGoodCostsOnlyThatRowWithOneLine) {
  run_logger({});
  refuse_status_refused(db);
  const std::string lines =
      run_logger({OrderLogOrders{"ACC-1",
                                 {logged_order("1", 1), logged_order("2", 1), logged_order("3", 1, "REFUSED"),
                                  logged_order("4", 1), logged_order("5", 1)}},
                  OrderLogOrders{"ACC-1", {logged_order("6", 1)}}, OrderLogShutdown{}});

  EXPECT_EQ(lines, started_line() +
                       "[order-logger] insert refused, row dropped: order_id=3 version=1: refused by test\n"
                       "[order-logger] shutting down\n");
  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT order_id FROM orders ORDER BY id"),
            (std::vector<SqlRow>{{"1"}, {"2"}, {"4"}, {"5"}, {"6"}}));
}

// Shut down while another writer holds the file: each try waits only the busy timeout, and
// the rows are tried again until the window's close, which names them. The close comes once
// a try has given up, however long the machine took to get there.
TEST_F(OrderLoggerTest, AWriteWaitsForAnotherWriterOnlyUpToTheBusyTimeoutAndIsTriedAgainUntilTheClose) {
  run_logger({});
  OrdersFile other_writer(db);
  other_writer.execute("BEGIN IMMEDIATE");
  app::OrderLogRelay relay;

  testing::internal::CaptureStderr();
  std::thread logger([&, ticket = relay.join()] {
    run_order_logger(db, channel_with({OrderLogOrders{"ACC-1", {logged_order("1", 1)}}}), relay, ticket,
                     {.busy_timeout = 20ms, .retry_interval = 10ms});
  });
  EXPECT_TRUE(e2e::eventually(
      [] { return app::captured_stderr_shows("[order-logger] insert error: database is locked"); }, e2e::hang_limit));
  relay.close_by(std::chrono::steady_clock::now());
  logger.join();

  EXPECT_EQ(testing::internal::GetCapturedStderr(), started_line() +
                                                        "[order-logger] insert error: database is locked\n"
                                                        "[order-logger] kept rows not written at shutdown: 1\n"
                                                        "[order-logger] shutting down\n");
  other_writer.execute("ROLLBACK");
  EXPECT_EQ(other_writer.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{0}}});
}

// The window's close ended the logger before a connect that was not stored yet queued its
// snapshot: the versions that reached the logger after its end are written, or named when
// the file does not take them by the close's deadline; a later send fails at the sender.
TEST_F(OrderLoggerTest, VersionsQueuedAfterTheClosesEndAreWrittenOrNamed) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "the file locked" : "the file free");
    const std::filesystem::path path = folder.path() / (locked ? "locked.db" : "free.db");
    run_logger_on(path, {});
    OrdersFile other_writer(path);
    if (locked) other_writer.execute("BEGIN IMMEDIATE");
    app::OrderLogRelay relay;
    auto [channel, receiver] = broker::make_channel<OrderLogMessage>();
    std::optional<broker::Sender<OrderLogMessage>> sender(std::move(channel));
    const auto ticket = relay.join([end = broker::WeakSender(*sender)] { (void)end.send(OrderLogShutdown{}); });
    // The close ends the logger now; its deadline comes later.
    relay.close_by(std::chrono::steady_clock::now() + 1h);
    sender->send(OrderLogOrders{"ACC-1", {logged_order("1", 1), logged_order("2", 1)}});

    // The sender stays, so only the end the close sent ends the logger; a logger that keeps
    // waiting for messages after it is ended after a generous wait, and the test fails
    // instead of waiting for it.
    testing::internal::CaptureStderr();
    std::thread logger([&relay, &path, ticket, receiver = std::move(receiver)]() mutable {
      run_order_logger(path, std::move(receiver), relay, ticket, {.busy_timeout = 20ms, .retry_interval = 10ms});
    });
    if (locked) {
      // The deadline passes once the logger has found the file locked.
      EXPECT_TRUE(
          e2e::eventually([] { return app::captured_stderr_shows("[order-logger] insert error: database is locked"); },
                          e2e::hang_limit));
      relay.close_by(std::chrono::steady_clock::now());
    }
    const bool ended_by_itself = relay.wait_for_all(std::chrono::steady_clock::now() + 10s);
    if (!ended_by_itself) sender.reset();
    logger.join();
    const std::string lines = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended_by_itself) << "the logger kept waiting for messages after its end";

    const std::string named = locked ? "[order-logger] insert error: database is locked\n"
                                       "[order-logger] kept rows not written at shutdown: 2\n"
                                     : "";
    EXPECT_EQ(lines, "[order-logger] started, db=" + path.string() + "\n" + named + "[order-logger] shutting down\n");
    EXPECT_FALSE(sender->send(OrderLogOrders{"ACC-1", {logged_order("3", 1)}}));
    if (locked) other_writer.execute("ROLLBACK");
    EXPECT_EQ(other_writer.rows("SELECT order_id FROM orders ORDER BY id"),
              locked ? std::vector<SqlRow>{} : (std::vector<SqlRow>{{"1"}, {"2"}}));
  }
}

std::string replaced(std::string text, const std::string& part, const std::string& by) {
  return text.replace(text.find(part), part.size(), by);
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file that is no database, or whose `orders` is not the table this program writes, stays
// so: the logger ends at once with one line, and the file is left byte for byte as it was,
// its journal mode included, with no journal beside it. A folder or file it cannot open yet
// is waited for (the retry tests).
TEST_F(OrderLoggerTest, AFileThatIsNotTheProgramsEndsTheLoggerWithOneLineAndIsLeftAsItWas) {
  const struct {
    const char* name;
    std::string schema;  // of an SQLite file; none for a file that is no database
    std::string error;
  } cases[] = {
      {"no database", "", "Failed to open orders DB: file is not a database"},
      {"an index named orders", "CREATE TABLE other (x); CREATE INDEX orders ON other (x)",
       "Failed to create orders table: there is already an index named orders"},
      {"a view named orders", "CREATE TABLE other (x); CREATE VIEW orders AS SELECT x FROM other",
       "Failed to create orders table: there is already a view named orders"},
      {"a view named orders, in WAL mode",
       "PRAGMA journal_mode=WAL; CREATE TABLE other (x); CREATE VIEW orders AS SELECT x FROM other",
       "Failed to create orders table: there is already a view named orders"},
      {"a table of other columns", "CREATE TABLE orders (ticket INTEGER PRIMARY KEY, note TEXT)",
       "Failed to create orders table: there is already a table named orders with other columns"},
      // Rows written into it would never replace the row of their version.
      {"the columns without the UNIQUE constraint", "CREATE TABLE Orders (" + program_columns + ")",
       "Failed to create orders table: there is already a table named orders with its keys declared otherwise"},
      // A column added beside them makes up for none of these.
      {"a column missing, a note added",
       "CREATE TABLE orders (" + replaced(program_columns, ", raw_json TEXT", "") +
           ", note TEXT, UNIQUE(order_id, version))",
       "Failed to create orders table: there is already a table named orders with other columns"},
      {"a column declared otherwise, a note added",
       "CREATE TABLE orders (" + replaced(program_columns, "quantity REAL", "quantity TEXT") +
           ", note TEXT, UNIQUE(order_id, version))",
       "Failed to create orders table: there is already a table named orders with other columns"},
      {"without AUTOINCREMENT, a note added",
       "CREATE TABLE orders (" + replaced(program_columns, " AUTOINCREMENT", "") +
           ", note TEXT, UNIQUE(order_id, version))",
       "Failed to create orders table: there is already a table named orders with its keys declared otherwise"},
      {"without AUTOINCREMENT, a column named for it added",
       "CREATE TABLE orders (" + replaced(program_columns, " AUTOINCREMENT", "") +
           ", autoincrement_note TEXT DEFAULT 'AUTOINCREMENT', UNIQUE(order_id, version))",
       "Failed to create orders table: there is already a table named orders with its keys declared otherwise"},
      {"the UNIQUE constraint on other columns, a note added",
       "CREATE TABLE orders (" + program_columns + ", note TEXT, UNIQUE(order_id, note))",
       "Failed to create orders table: there is already a table named orders with its keys declared otherwise"},
      // The program's own key, comparing "A" and "a" alike: a version would replace another.
      {"the UNIQUE constraint over an order id declared without case",
       "CREATE TABLE orders (" + replaced(program_columns, "order_id TEXT", "order_id TEXT COLLATE NOCASE") +
           ", UNIQUE(order_id, version))",
       "Failed to create orders table: there is already a table named orders with its keys declared otherwise"},
      // Another tool's unique index on which a row the program adds, or a version it writes
      // again, could meet another row.
      {"another tool's unique index on another column",
       program_table + "; CREATE UNIQUE INDEX one_per_symbol ON orders (instrument)",
       "Failed to create orders table: there is already a unique index on orders by other columns: one_per_symbol"},
      {"a partial unique index on another column",
       program_table + "; CREATE UNIQUE INDEX one_working ON orders (instrument) WHERE status = 'WORKING'",
       "Failed to create orders table: there is already a unique index on orders by other columns: one_working"},
      {"a unique index on the order id alone", program_table + "; CREATE UNIQUE INDEX one_row ON orders (order_id)",
       "Failed to create orders table: there is already a unique index on orders by other columns: one_row"},
      {"a unique index comparing the order id without case",
       program_table + "; CREATE UNIQUE INDEX nocase ON orders (order_id COLLATE NOCASE, version)",
       "Failed to create orders table: there is already a unique index on orders by other columns: nocase"},
      {"a unique index on an expression of the order id",
       program_table + "; CREATE UNIQUE INDEX lowered ON orders (lower(order_id), version)",
       "Failed to create orders table: there is already a unique index on orders by other columns: lowered"},
      // Every added row gets the default.
      {"a unique index on an added column with a default",
       program_table + "; ALTER TABLE orders ADD COLUMN ticket TEXT DEFAULT 'none'; "
                       "CREATE UNIQUE INDEX ticket_once ON orders (ticket)",
       "Failed to create orders table: there is already a unique index on orders by other columns: ticket_once"},
      // A version written again keeps its ticket and takes a new status.
      {"a unique index on an added column and a column the program writes",
       program_table + "; ALTER TABLE orders ADD COLUMN ticket TEXT; "
                       "CREATE UNIQUE INDEX ticket_status ON orders (ticket, status)",
       "Failed to create orders table: there is already a unique index on orders by other columns: ticket_status"},
      // A version written again as filled joins the index with the ticket it keeps.
      {"a partial unique index on an added column, over rows of a status",
       program_table + "; ALTER TABLE orders ADD COLUMN ticket TEXT; "
                       "CREATE UNIQUE INDEX filled_ticket ON orders (ticket) WHERE \"Status\" = 'FILLED'",
       "Failed to create orders table: there is already a unique index on orders by other columns: filled_ticket"},
      // What an expression or a generated column is computed from is not looked into.
      {"a unique index on an expression of an added column",
       program_table + "; ALTER TABLE orders ADD COLUMN ticket TEXT; "
                       "CREATE UNIQUE INDEX ticket_lowered ON orders (lower(ticket))",
       "Failed to create orders table: there is already a unique index on orders by other columns: ticket_lowered"},
      {"a unique index on a generated column",
       program_table + "; ALTER TABLE orders ADD COLUMN symbol TEXT AS (upper(instrument)); "
                       "CREATE UNIQUE INDEX one_per_symbol ON orders (symbol)",
       "Failed to create orders table: there is already a unique index on orders by other columns: one_per_symbol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / (std::string(c.name) + ".db");
    if (c.schema.empty()) {
      std::ofstream(path) << std::string(4096, 'x');
    } else {
      // With a row of its own; closed, so no journal is left beside it.
      OrdersFile other(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      other.execute(c.schema);
      other.execute("CREATE TABLE IF NOT EXISTS other (x); INSERT INTO other VALUES ('kept')");
    }
    const std::string before = file_bytes(path);

    // The sender stays, so only the refusal ends the logger; a logger that took the file is
    // ended after a generous wait, and the test fails instead of waiting for it.
    auto [sender, receiver] = broker::make_channel<OrderLogMessage>();
    sender.send(OrderLogOrders{"ACC-1", {logged_order("1", 1)}});
    testing::internal::CaptureStderr();
    app::OrderLogRelay relay;
    std::thread logger([&relay, &path, ticket = relay.join(), receiver = std::move(receiver)]() mutable {
      run_order_logger(path, std::move(receiver), relay, ticket);
    });
    const bool ended_by_itself = relay.wait_for_all(std::chrono::steady_clock::now() + 10s);
    if (!ended_by_itself) sender.send(OrderLogShutdown{});
    logger.join();

    EXPECT_TRUE(ended_by_itself) << "the logger took the file";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[order-logger] thread error: " + c.error + "\n");
    // The receiving end is gone, so later orders are dropped at the sender.
    EXPECT_FALSE(sender.send(OrderLogOrders{"ACC-1", {logged_order("2", 1)}}));
    // Compared whole, without printing thousands of bytes when they differ.
    EXPECT_TRUE(file_bytes(path) == before) << "the file changed";
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(std::filesystem::exists(path.string() + beside)) << beside;
    }
  }
}

// Every version sent to a logger whose file the setup refuses is named in the window's close
// line, however it raced the refusal: those waiting in its channel when it refused, orders
// after a disconnect's Shutdown among them, and those sent once it had ended.
TEST_F(OrderLoggerTest, EveryVersionSentToALoggerWhoseFileIsRefusedIsNamedByTheClose) {
  {
    OrdersFile other(db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    other.execute(program_table + "; CREATE UNIQUE INDEX one_per_symbol ON orders (instrument)");
  }
  app::GuiState gui{std::nullopt};
  auto [channel, receiver] = broker::make_channel<OrderLogMessage>();
  const app::OrderLogSender sender{.channel = std::move(channel), .relay = gui.order_log_relay};
  const app::OrderLogRelay::Ticket ticket = gui.order_log_relay->join({}, sender.unwritten);
  queue_order_log(sender, "ACC-1", {logged_order("1", 1), logged_order("2", 1), logged_order("3", 1)});
  sender.channel.send(OrderLogShutdown{});
  queue_order_log(sender, "ACC-1", {logged_order("1", 2, "FILLED")});

  testing::internal::CaptureStderr();
  run_order_logger(db, std::move(receiver), *gui.order_log_relay, ticket);
  queue_order_log(sender, "ACC-1", {logged_order("4", 1), logged_order("5", 1)});
  EXPECT_TRUE(shut_down_order_log(gui, 2s));

  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[order-logger] thread error: Failed to create orders table: there is already a unique index on orders "
            "by other columns: one_per_symbol\n"
            "[order-logger] kept rows not written at shutdown: 6\n");
}

// A table this program declared, as any version of it did, is written on, also when it was
// made by another tool in another layout and journal mode.
TEST_F(OrderLoggerTest, AFileWithTheProgramsTableMadeElsewhereIsWrittenOn) {
  {
    OrdersFile made(db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    made.execute(
  "create table ORDERS(" + program_columns + ", unique (order_id, version))");
    made.execute("INSERT INTO orders (account_id, order_id, version) VALUES ('ACC-0', '1', 1)");
  }
  EXPECT_EQ(run_logger({OrderLogOrders{"ACC-1", {logged_order("1", 1), logged_order("2", 1)}}}),
            started_line() + "[order-logger] shutting down\n");

  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT account_id, order_id FROM orders ORDER BY id"),
            (std::vector<SqlRow>{{"ACC-1", "1"}, {"ACC-1", "2"}}));
}

// The program's own table, with its rows, to which another tool added a column (a
// trader's notes), and an index of its own, also a unique one that the program's rows can
// never collide on: still the program's table, and every version goes into it with the
// added column left empty, beside the notes already written.
TEST_F(OrderLoggerTest, TheProgramsTableWithColumnsAnotherToolAddedIsWrittenOn) {
  const struct {
    const char* name;
    const char* added;
  } cases[] = {
      {"a column added", "ALTER TABLE orders ADD COLUMN note TEXT"},
      {"a column and an index added",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE INDEX orders_by_note ON orders (note)"},
      {"a column with a default and an index over two columns added",
       "ALTER TABLE orders ADD COLUMN note TEXT DEFAULT ''; CREATE INDEX by_note ON orders (note, order_id)"},
      {"a column and a unique index on it added",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX note_once ON orders (note)"},
      {"a column and a unique index on the id added",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX id_once ON orders (id)"},
      {"a column and a partial unique index on it added",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX note_once ON orders (note) WHERE note IS NOT NULL"},
      {"a column and a unique index over the order id and it added",
       "ALTER TABLE orders ADD COLUMN note TEXT; "
       "CREATE UNIQUE INDEX note_per_order ON orders (order_id COLLATE NOCASE, note)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / (std::string(c.name) + ".db");
    run_logger_on(path, {OrderLogOrders{"ACC-1", {logged_order("0", 1)}}});
    {
      OrdersFile annotated(path);
      annotated.execute(c.added);
      annotated.execute("UPDATE orders SET note = 'watch the open' WHERE order_id = '0'");
    }

    const std::string lines =
        run_logger_on(path, {OrderLogOrders{"ACC-1", {logged_order("1", 1), logged_order("2", 1)}},
                             OrderLogOrders{"ACC-1", {logged_order("1", 2, "FILLED")}},
                             OrderLogOrders{"ACC-1", {logged_order("3", 1), logged_order("3", 1, "CANCELED")}}});

    EXPECT_EQ(lines, "[order-logger] started, db=" + path.string() + "\n[order-logger] shutting down\n");
    OrdersFile file(path);
    EXPECT_EQ(file.rows("SELECT order_id, version, status, nullif(note, '') FROM orders ORDER BY id"),
              (std::vector<SqlRow>{{"0", std::int64_t{1}, "WORKING", "watch the open"},
                                   {"1", std::int64_t{1}, "WORKING", null},
                                   {"2", std::int64_t{1}, "WORKING", null},
                                   {"1", std::int64_t{2}, "FILLED", null},
                                   {"3", std::int64_t{1}, "CANCELED", null}}));
  }
}

// The versions another tool noted are written again, as the next connect's snapshot does:
// each takes its row's place with the new content, a new id and a new time, and keeps its
// note; a version new to the file gets a row of its own, with no note.
TEST_F(OrderLoggerTest, AVersionWrittenAgainKeepsWhatAnotherToolWroteIntoItsRow) {
  const struct {
    const char* name;
    const char* added;
  } cases[] = {
      {"a column added", "ALTER TABLE orders ADD COLUMN note TEXT"},
      {"a column with a default", "ALTER TABLE orders ADD COLUMN note TEXT DEFAULT ''"},
      {"a column and a unique index over the version and it",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX noted ON orders (version, note, order_id)"},
      {"a column and a unique index on it",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX note_once ON orders (note)"},
      {"a column and a partial unique index on it",
       "ALTER TABLE orders ADD COLUMN note TEXT; CREATE UNIQUE INDEX note_once ON orders (note) WHERE note IS NOT NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / (std::string(c.name) + ".db");
    run_logger_on(path, {OrderLogOrders{"ACC-1", {logged_order("1", 1), logged_order("2", 1), logged_order("3", 1)}}});
    {
      OrdersFile annotated(path);
      annotated.execute(c.added);
      annotated.execute("UPDATE orders SET note = 'note ' || order_id, logged_at = '2000-01-01 00:00:00'");
    }

    const std::string lines = run_logger_on(
        path, {OrderLogOrders{"ACC-2", {logged_order("1", 1, "FILLED"), logged_order("2", 1), logged_order("3", 1)}},
               OrderLogOrders{"ACC-1", {logged_order("4", 1)}}});

    EXPECT_EQ(lines, "[order-logger] started, db=" + path.string() + "\n[order-logger] shutting down\n");
    OrdersFile file(path);
    EXPECT_EQ(file.rows("SELECT id, account_id, order_id, status, nullif(note, ''), logged_at > '2000-01-01 00:00:00' "
                        "FROM orders ORDER BY id"),
              (std::vector<SqlRow>{{std::int64_t{4}, "ACC-2", "1", "FILLED", "note 1", std::int64_t{1}},
                                   {std::int64_t{5}, "ACC-2", "2", "WORKING", "note 2", std::int64_t{1}},
                                   {std::int64_t{6}, "ACC-2", "3", "WORKING", "note 3", std::int64_t{1}},
                                   {std::int64_t{7}, "ACC-1", "4", "WORKING", null, std::int64_t{1}}}));
    // No id is handed out twice.
    EXPECT_EQ(file.rows("SELECT seq FROM sqlite_sequence"), std::vector<SqlRow>{{std::int64_t{7}}});
  }
}

// Another tool's trigger has the file take a row without adding or replacing one, which
// SQLite reports as done: each such version is named, as a refused one is, and the rows
// after it are written.
TEST_F(OrderLoggerTest, AVersionTheFileIgnoresIsNamed) {
  const struct {
    const char* name;
    const char* trigger;
    std::vector<model::Order> first;  // written before the trigger
  } cases[] = {
      {"an added row ignored",
       "CREATE TRIGGER skip BEFORE INSERT ON orders WHEN NEW.status = 'HELD' BEGIN SELECT RAISE(IGNORE); END",
       {}},
      {"a row written again ignored",
       "CREATE TRIGGER skip BEFORE UPDATE ON orders WHEN NEW.status = 'HELD' BEGIN SELECT RAISE(IGNORE); END",
       {logged_order("2", 1), logged_order("3", 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / (std::string(c.name) + ".db");
    run_logger_on(path, {OrderLogOrders{"ACC-1", c.first}});
    OrdersFile(path).execute(c.trigger);

    const std::string lines =
        run_logger_on(path, {OrderLogOrders{"ACC-1",
                                            {logged_order("1", 1), logged_order("2", 1, "HELD"),
                                             logged_order("3", 1, "HELD"), logged_order("4", 1)}}});

    EXPECT_EQ(lines, "[order-logger] started, db=" + path.string() +
                         "\n[order-logger] insert refused, row dropped: order_id=2 version=1: "
                         "the row was ignored, none added or replaced\n"
                         "[order-logger] insert refused, row dropped: order_id=3 version=1: "
                         "the row was ignored, none added or replaced\n"
                         "[order-logger] shutting down\n");
    EXPECT_EQ(OrdersFile(path).rows("SELECT order_id, status FROM orders WHERE order_id IN ('1', '4') ORDER BY id"),
              (std::vector<SqlRow>{{"1", "WORKING"}, {"4", "WORKING"}}));
  }
}

TEST_F(OrderLoggerTest, MissingFoldersAreCreatedAndAnExistingLogIsKept) {
  const std::filesystem::path nested = folder.path() / "a" / "b" / "orders.db";
  run_logger_on(nested, {OrderLogOrders{"ACC-1", {logged_order("1", 1)}}});
  run_logger_on(nested, {OrderLogOrders{"ACC-2", {logged_order("2", 1)}}});

  OrdersFile file(nested);
  EXPECT_EQ(file.rows("SELECT account_id, order_id FROM orders ORDER BY id"),
            (std::vector<SqlRow>{{"ACC-1", "1"}, {"ACC-2", "2"}}));
}

TEST_F(OrderLoggerTest, AClosedChannelEndsTheLogAfterTheOrdersQueuedBeforeIt) {
  const std::string lines = run_logger({OrderLogOrders{"ACC-1", {logged_order("1", 1)}}});

  EXPECT_EQ(lines, started_line() + "[order-logger] shutting down\n");
  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{1}}});
}

// The names of this process's threads, as the system shows them.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    names.push_back(name);
  }
  return names;
}

TEST_F(OrderLoggerTest, StartsANamedThreadThatEndsOnShutdown) {
  testing::internal::CaptureStderr();
  auto relay = std::make_shared<app::OrderLogRelay>();
  auto sender = start_order_logger(db, relay);
  ASSERT_TRUE(sender);
  EXPECT_TRUE(sender->channel.send(OrderLogOrders{"ACC-1", {logged_order("1", 1)}}));
  EXPECT_EQ(std::ranges::count(thread_names(), "order-logger"), 1);

  sender->channel.send(OrderLogShutdown{});
  // The logger leaves the relay last, once the database has closed.
  EXPECT_TRUE(relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), started_line() + "[order-logger] shutting down\n");
  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT order_id FROM orders"), std::vector<SqlRow>{{"1"}});
}

}  // namespace
}  // namespace kestrune::order_log
