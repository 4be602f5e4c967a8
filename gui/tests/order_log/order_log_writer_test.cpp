// The order log's writing while the file refuses rows: a real "orders.db" whose lock a
// second connection of the test holds, as another process would. What was refused is kept
// in order and written once the lock goes, each version once, never over newer content,
// also when the next connection's writer takes it over; a row the file refuses for good is
// dropped with a line of its own. And a setup that fails for now, then recovers or is
// refused for good.
#include "order_log/order_log_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "order_log_messages.h"
#include "orders_file.h"
#include "scoped_env.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// A writer on a new file that gives up at once on a lock, beside the test's own connection,
// and the lines it writes. How many rows it was sent and has neither written nor named is
// counted as the window's close counts them.
struct LockableLog {
  explicit LockableLog(std::size_t kept_rows_limit = 100, WriteStop write_stop = [] { return false; })
      : settings{.busy_timeout = 0ms, .kept_rows_limit = kept_rows_limit}, stop(std::move(write_stop)) {
    EXPECT_TRUE(writer.start());
    testing::internal::CaptureStderr();
  }
  LockableLog(const LockableLog&) = delete;
  LockableLog& operator=(const LockableLog&) = delete;
  ~LockableLog() { testing::internal::GetCapturedStderr(); }

  // What the writer wrote to standard error since the last look.
  std::string lines() {
    std::string written = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return written;
  }
  std::vector<SqlRow> rows() { return other.rows("SELECT order_id, version, status FROM orders ORDER BY id"); }
  // Sends `message` to the writer, counted as a producer counts it.
  void write(const app::OrderLogOrders& message) {
    unwritten.add(message.orders.size());
    writer.write(message);
  }

  config::TempFolder folder;
  std::filesystem::path db = folder.path() / "orders.db";
  app::OrderLogSettings settings;
  WriteStop stop;
  // Another process's connection: it takes the lock and writes rows of its own.
  OrdersFile other{db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE};
  app::UnwrittenRows unwritten;
  OrderLogWriter writer{db, settings, stop, unwritten};
};

app::OrderLogOrders message_of(std::vector<model::Order> orders) { return {"ACC-1", std::move(orders)}; }

SqlRow row(const char* order_id, std::int64_t version, const char* status = "WORKING") {
  return {order_id, version, status};
}

TEST(OrderLogWriter, VersionsRefusedOrQueuedUnderALockAreWrittenOnceInOrderWhenItGoes) {
  LockableLog log;
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("1", 1), logged_order(std::nullopt, 1)}));
  log.write(message_of({logged_order("1", 2), logged_order(std::nullopt, 1)}));
  EXPECT_TRUE(log.rows().empty());
  EXPECT_EQ(log.lines(), "[order-logger] insert error: database is locked\n");

  log.other.execute("COMMIT");
  log.write(message_of({logged_order("2", 1)}));
  EXPECT_EQ(log.lines(), "");
  log.writer.caught_up();

  const SqlRow no_id = {SqlValue{}, std::int64_t{1}, "WORKING"};
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), no_id, row("1", 2), no_id, row("2", 1)}));
  // The message that found the lock gone waited as well.
  EXPECT_EQ(log.lines(), "[order-logger] insert recovered, kept rows written: 5\n");
  EXPECT_EQ(log.unwritten.count(), 0u);
  // Each row was inserted once: no version was written and then written again.
  EXPECT_EQ(log.other.rows("SELECT seq FROM sqlite_sequence"), std::vector<SqlRow>{{std::int64_t{5}}});
}

// What another connection writes while a row is kept: a kept row goes in unless the table
// got a row of its order id and version since, whose newer content it must not replace.
TEST(OrderLogWriter, AKeptRowIsWrittenUnlessItsVersionWasWrittenSinceWithNewerContent) {
  const struct {
    const char* name;
    const char* written_meanwhile;  // by the other connection, in its locking transaction
    std::vector<SqlRow> table;
    const char* recovered;
  } cases[] = {
      {"nothing", "", {row("1", 1)}, "1"},
      {"a newer version", "INSERT OR REPLACE INTO orders (order_id, version, status) VALUES ('1', 2, 'FILLED')",
       {row("1", 2, "FILLED"), row("1", 1)}, "1"},
      {"the same version", "INSERT OR REPLACE INTO orders (order_id, version, status) VALUES ('1', 1, 'FILLED')",
       {row("1", 1, "FILLED")}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockableLog log;
    log.write(message_of({logged_order("1", 1, "PENDING")}));
    log.other.execute("BEGIN EXCLUSIVE");
    log.write(message_of({logged_order("1", 1)}));  // WORKING over PENDING, refused
    log.other.execute(std::string(c.written_meanwhile) + ";COMMIT");

    EXPECT_TRUE(log.writer.retry());
    log.writer.caught_up();
    EXPECT_EQ(log.rows(), c.table);
    EXPECT_EQ(log.lines(), std::string("[order-logger] insert error: database is locked\n") +
                               "[order-logger] insert recovered, kept rows written: " + c.recovered + "\n");
  }
}

// The same version queued again while its first copy waits: only the newer copy is written.
TEST(OrderLogWriter, AVersionWhoseContentChangedWhileKeptIsWrittenOnceWithTheNewerContent) {
  LockableLog log;
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("1", 1), logged_order("2", 1)}));
  log.write(message_of({logged_order("1", 1, "FILLED")}));
  EXPECT_EQ(log.unwritten.count(), 2u);  // the older copy went
  log.other.execute("COMMIT");

  EXPECT_TRUE(log.writer.retry());
  log.writer.caught_up();
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("2", 1), row("1", 1, "FILLED")}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 2\n");
}

TEST(OrderLogWriter, PastTheLimitTheOldestKeptRowsAreDroppedAndCountedInOneLine) {
  LockableLog log(3);
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("1"), logged_order("2"), logged_order("3")}));
  log.write(message_of({logged_order("4"), logged_order("5")}));
  EXPECT_FALSE(log.writer.retry());
  EXPECT_EQ(log.unwritten.count(), 5u);  // the dropped rows are unwritten until their line names them
  log.other.execute("COMMIT");

  EXPECT_TRUE(log.writer.retry());
  log.writer.caught_up();
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("3", 1), row("4", 1), row("5", 1)}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] keep limit reached, oldest kept rows dropped: 2\n"
            "[order-logger] insert recovered, kept rows written: 3\n");
  EXPECT_EQ(log.unwritten.count(), 0u);
}

// Each spell of failures has its own lines; rows are tried again only while some are kept.
TEST(OrderLogWriter, ASecondSpellOfFailuresWritesItsOwnErrorLine) {
  LockableLog log;
  EXPECT_FALSE(log.writer.retry_time());
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("1")}));
  EXPECT_TRUE(log.writer.retry_time());
  log.other.execute("COMMIT");
  EXPECT_TRUE(log.writer.retry());
  log.writer.caught_up();
  EXPECT_FALSE(log.writer.retry_time());
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("2")}));
  log.other.execute("COMMIT");
  EXPECT_TRUE(log.writer.retry());
  log.writer.caught_up();

  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), row("2", 1)}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 1\n"
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 1\n");
}

// A trigger that another program added refuses one row for good: that row is dropped with
// a line naming it, whether it comes in a message or among the rows a lock held back, and
// the rows after it are written.
TEST(OrderLogWriter, ARowTheFileRefusesForGoodIsDroppedWithItsLineAndTheRestIsWritten) {
  const char* refuse_held =
      "CREATE TRIGGER refuse BEFORE INSERT ON orders WHEN NEW.status = 'HELD' "
      "BEGIN SELECT RAISE(ABORT, 'held by another program'); END";
  const std::string refused_line =
      "[order-logger] insert refused, row dropped: order_id=2 version=1: held by another program\n";
  const std::vector<model::Order> orders = {logged_order("1", 1), logged_order("2", 1, "HELD"), logged_order("3", 1)};
  {
    SCOPED_TRACE("in a message");
    LockableLog log;
    log.other.execute(refuse_held);
    log.write(message_of(orders));
    EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), row("3", 1)}));
    EXPECT_EQ(log.lines(), refused_line);
    EXPECT_EQ(log.unwritten.count(), 0u);
    EXPECT_FALSE(log.writer.retry_time());
  }
  {
    SCOPED_TRACE("among kept rows");
    LockableLog log;
    log.other.execute("BEGIN EXCLUSIVE");
    log.write(message_of(orders));
    log.other.execute(std::string(refuse_held) + ";COMMIT");
    EXPECT_TRUE(log.writer.retry());
    log.writer.caught_up();
    EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), row("3", 1)}));
    EXPECT_EQ(log.lines(), "[order-logger] insert error: database is locked\n" + refused_line +
                               "[order-logger] insert recovered, kept rows written: 2\n");
    EXPECT_EQ(log.unwritten.count(), 0u);
  }
}

// The writer of a later connection takes over what the earlier one kept, which stops
// writing once the later one runs: the rows go in the order they came, and of two copies of
// one version only the newer is written.
TEST(OrderLogWriter, ABacklogTakenOverIsWrittenBeforeTheNewWritersRowsWithTheNewerCopyOfAVersion) {
  bool later_logger_runs = false;
  LockableLog log(100, [&] { return later_logger_runs; });
  app::UnwrittenRows next_unwritten;
  OrderLogWriter next(log.db, log.settings, [] { return false; }, next_unwritten);
  ASSERT_TRUE(next.start());
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("A", 1), logged_order("B", 1)}));

  later_logger_runs = true;
  log.write(message_of({logged_order("C", 1)}));  // kept without a try
  EXPECT_FALSE(log.writer.retry());
  next.take_over(log.writer.take_backlog());
  EXPECT_FALSE(log.writer.retry_time());
  EXPECT_TRUE(next.retry_time());
  next.write(message_of({logged_order("A", 1, "FILLED"), logged_order("D", 1)}));
  log.other.execute("COMMIT");

  EXPECT_TRUE(next.retry());
  next.caught_up();
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("B", 1), row("C", 1), row("A", 1, "FILLED"), row("D", 1)}));
  EXPECT_EQ(log.other.rows("SELECT seq FROM sqlite_sequence"), std::vector<SqlRow>{{std::int64_t{4}}});
  EXPECT_EQ(log.lines(), "[order-logger] started, db=" + log.db.string() +
                             "\n"
                             "[order-logger] insert error: database is locked\n"
                             "[order-logger] insert recovered, kept rows written: 4\n");
}

// Once the writer must stop (the window's close passed its deadline, or a later connection's
// logger runs), a write-back ends between two rows and keeps the rest in order.
TEST(OrderLogWriter, AStopEndsAWriteBackBetweenTwoRows) {
  int rows_before_stop = 0;
  LockableLog log(100, [&] { return rows_before_stop-- <= 0; });
  rows_before_stop = 100;
  log.other.execute("BEGIN EXCLUSIVE");
  log.write(message_of({logged_order("1"), logged_order("2"), logged_order("3")}));
  log.other.execute("COMMIT");

  rows_before_stop = 1;
  EXPECT_FALSE(log.writer.retry());
  EXPECT_EQ(log.rows(), std::vector<SqlRow>{row("1", 1)});
  EXPECT_EQ(log.unwritten.count(), 2u);
  const app::OrderLogBacklog left = log.writer.take_backlog();
  ASSERT_EQ(left.rows.size(), 2u);
  EXPECT_EQ(left.rows[0].order.order_id, "2");
  EXPECT_EQ(left.rows[1].order.order_id, "3");
  EXPECT_EQ(left.failing, app::OrderLogFailure::insert);
  EXPECT_FALSE(log.writer.retry_time());
}

// The folder's path is a file at the start, so the setup fails for now while versions come.
// Then the folder can be made: the setup recovers and the kept rows are written, with the
// line that says so. Or it holds a file that is no database: the file refuses the setup for
// good, the writer tries nothing more and the rows stay kept, to be named or taken over.
TEST(OrderLogWriter, ASetupFailingForNowEitherRecoversWithItsLineOrIsRefusedForGoodKeepingTheRows) {
  const std::string setup_error =
      "[order-logger] setup error, retrying: Failed to create DB directory: Not a directory\n";
  for (const bool for_good : {false, true}) {
    SCOPED_TRACE(for_good ? "then for good" : "then recovered");
    config::TempFolder folder;
    const std::filesystem::path db = folder.path() / "kestrune" / "orders.db";
    std::ofstream(db.parent_path()) << "a file";
    app::UnwrittenRows unwritten;
    OrderLogWriter writer(db, {}, [] { return false; }, unwritten);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(writer.start());
    writer.write(message_of({logged_order("1", 1), logged_order("2", 1)}));
    writer.write(message_of({logged_order("1", 2)}));

    std::filesystem::remove(db.parent_path());
    if (!for_good) {
      EXPECT_TRUE(writer.retry());
      writer.caught_up();
      EXPECT_EQ(testing::internal::GetCapturedStderr(), setup_error + "[order-logger] started, db=" + db.string() +
                                                            "\n[order-logger] setup recovered, kept rows written: 3\n");
      EXPECT_EQ(OrdersFile(db).rows("SELECT order_id, version, status FROM orders ORDER BY id"),
                (std::vector<SqlRow>{row("1", 1), row("2", 1), row("1", 2)}));
      continue;
    }
    std::filesystem::create_directory(db.parent_path());
    std::ofstream(db) << std::string(4096, 'x');
    EXPECT_FALSE(writer.retry());
    EXPECT_EQ(writer.refusal(), "Failed to open orders DB: file is not a database");
    writer.write(message_of({logged_order("3", 1)}));
    EXPECT_FALSE(writer.retry());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), setup_error);

    // A writer on a file that takes the rows writes them, and names what had failed.
    LockableLog next;
    next.writer.take_over(writer.take_backlog());
    EXPECT_TRUE(next.writer.retry());
    next.writer.caught_up();
    EXPECT_EQ(next.rows(), (std::vector<SqlRow>{row("1", 1), row("2", 1), row("1", 2), row("3", 1)}));
    EXPECT_EQ(next.lines(), "[order-logger] setup recovered, kept rows written: 4\n");
  }
}

}  // namespace
}  // namespace kestrune::order_log
