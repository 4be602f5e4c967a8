// The order log's writing while the file refuses rows: a real "orders.db" whose lock a
// second connection of the test holds, as another process would. What was refused is kept
// in order and written once the lock goes, each version once, never over newer content.
#include "order_log/order_log_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "order_log_messages.h"
#include "orders_file.h"
#include "scoped_env.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// A writer on a new file that gives up at once on a lock, beside the test's own connection,
// and the lines it writes.
struct LockableLog {
  explicit LockableLog(std::size_t kept_rows_limit = 100)
      : settings{.busy_timeout = 0ms, .kept_rows_limit = kept_rows_limit} {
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

  config::TempFolder folder;
  std::filesystem::path db = folder.path() / "orders.db";
  OrderLogSettings settings;
  app::OrderLogDeadline no_deadline;
  OrderLogDatabase database = OrderLogDatabase::open(db, settings, no_deadline).value();
  OrderLogWriter writer{database, settings};
  // Another process's connection: it takes the lock and writes rows of its own.
  OrdersFile other{db};
};

app::OrderLogOrders message_of(std::vector<model::Order> orders) { return {"ACC-1", std::move(orders)}; }

SqlRow row(const char* order_id, std::int64_t version, const char* status = "WORKING") {
  return {order_id, version, status};
}

TEST(OrderLogWriter, VersionsRefusedOrQueuedUnderALockAreWrittenOnceInOrderWhenItGoes) {
  LockableLog log;
  log.other.execute("BEGIN EXCLUSIVE");
  log.writer.write(message_of({logged_order("1", 1), logged_order(std::nullopt, 1)}));
  log.writer.write(message_of({logged_order("1", 2), logged_order(std::nullopt, 1)}));
  EXPECT_TRUE(log.rows().empty());
  EXPECT_EQ(log.lines(), "[order-logger] insert error: database is locked\n");

  log.other.execute("COMMIT");
  log.writer.write(message_of({logged_order("2", 1)}));

  const SqlRow no_id = {SqlValue{}, std::int64_t{1}, "WORKING"};
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), no_id, row("1", 2), no_id, row("2", 1)}));
  EXPECT_EQ(log.lines(), "[order-logger] insert recovered, kept rows written: 4\n");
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
    log.writer.write(message_of({logged_order("1", 1, "PENDING")}));
    log.other.execute("BEGIN EXCLUSIVE");
    log.writer.write(message_of({logged_order("1", 1)}));  // WORKING over PENDING, refused
    log.other.execute(std::string(c.written_meanwhile) + ";COMMIT");

    EXPECT_TRUE(log.writer.retry());
    EXPECT_EQ(log.rows(), c.table);
    EXPECT_EQ(log.lines(), std::string("[order-logger] insert error: database is locked\n") +
                               "[order-logger] insert recovered, kept rows written: " + c.recovered + "\n");
  }
}

// The same version queued again while its first copy waits: only the newer copy is written.
TEST(OrderLogWriter, AVersionWhoseContentChangedWhileKeptIsWrittenOnceWithTheNewerContent) {
  LockableLog log;
  log.other.execute("BEGIN EXCLUSIVE");
  log.writer.write(message_of({logged_order("1", 1), logged_order("2", 1)}));
  log.writer.write(message_of({logged_order("1", 1, "FILLED")}));
  log.other.execute("COMMIT");

  EXPECT_TRUE(log.writer.retry());
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("2", 1), row("1", 1, "FILLED")}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 2\n");
}

TEST(OrderLogWriter, PastTheLimitTheOldestKeptRowsAreDroppedAndCountedInOneLine) {
  LockableLog log(3);
  log.other.execute("BEGIN EXCLUSIVE");
  log.writer.write(message_of({logged_order("1"), logged_order("2"), logged_order("3")}));
  log.writer.write(message_of({logged_order("4"), logged_order("5")}));
  EXPECT_FALSE(log.writer.retry());
  log.other.execute("COMMIT");

  EXPECT_TRUE(log.writer.retry());
  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("3", 1), row("4", 1), row("5", 1)}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] keep limit reached, oldest kept rows dropped: 2\n"
            "[order-logger] insert recovered, kept rows written: 3\n");
}

// Each spell of failures has its own lines; rows are tried again only while some are kept.
TEST(OrderLogWriter, ASecondSpellOfFailuresWritesItsOwnErrorLine) {
  LockableLog log;
  EXPECT_FALSE(log.writer.retry_time());
  log.other.execute("BEGIN EXCLUSIVE");
  log.writer.write(message_of({logged_order("1")}));
  EXPECT_TRUE(log.writer.retry_time());
  log.other.execute("COMMIT");
  EXPECT_TRUE(log.writer.retry());
  EXPECT_FALSE(log.writer.retry_time());
  log.other.execute("BEGIN EXCLUSIVE");
  log.writer.write(message_of({logged_order("2")}));
  log.other.execute("COMMIT");
  log.writer.finish();

  EXPECT_EQ(log.rows(), (std::vector<SqlRow>{row("1", 1), row("2", 1)}));
  EXPECT_EQ(log.lines(),
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 1\n"
            "[order-logger] insert error: database is locked\n"
            "[order-logger] insert recovered, kept rows written: 1\n");
}

}  // namespace
}  // namespace kestrune::order_log
