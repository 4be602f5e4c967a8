// The order logger on its own thread while another connection holds the lock of a real
// "orders.db": the rows it kept are written by its retry timer once the lock goes, with no
// further message, and the window's close ends it in time even while the lock stays or
// while a long backlog is being written back, naming what it could not write before it
// returns. And while the file cannot be opened or set
// up yet, or takes no writes: what it is sent waits for the file, and is written once it
// can be, or named when the file then refuses the setup for good.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "captured_stderr.h"
#include "order_log/order_log_database.h"
#include "order_log/order_log_shutdown.h"
#include "order_log/order_logger.h"
#include "order_log/queue_order_log.h"
#include "order_log_messages.h"
#include "orders_file.h"
#include "polling.h"
#include "scoped_env.h"
#include "test_disk_vfs.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// Whether the logger wrote `line` so far.
bool shows(const std::string& line) { return app::captured_stderr_shows(line); }

// A logger started as a connection starts it, held in the window's state, beside the
// test's own connection to its file. `ready` may change the folder or the file first.
struct RunningLogger {
  explicit RunningLogger(const app::OrderLogSettings& settings,
                         const std::function<void(RunningLogger&)>& ready = [](RunningLogger&) {}) {
    ready(*this);
    testing::internal::CaptureStderr();
    gui.order_log_sender.store(start_order_logger(db, gui.order_log_relay, settings).value());
  }
  RunningLogger(const RunningLogger&) = delete;
  RunningLogger& operator=(const RunningLogger&) = delete;
  ~RunningLogger() {
    if (!lines) close_window(10s);
  }

  // True when the logger ended within `limit`; what it wrote is then in `lines`.
  bool close_window(std::chrono::milliseconds limit) {
    const bool ended = shut_down_order_log(gui, limit);
    lines = testing::internal::GetCapturedStderr();
    return ended;
  }

  void send(const std::vector<model::Order>& orders) {
    gui.order_log_sender.with(
        [&](const std::optional<app::OrderLogSender>& sender) { queue_order_log(*sender, "ACC-1", orders); });
  }
  std::string started_line() const { return "[order-logger] started, db=" + db.string(); }
  bool started() const {
    return e2e::eventually([&] { return shows(started_line()); }, 10s);
  }
  std::string lines_after_start(const std::string& lines_after) const { return started_line() + "\n" + lines_after; }

  config::TempFolder folder;
  std::filesystem::path db = folder.path() / "orders.db";
  app::GuiState gui{std::nullopt};
  std::optional<std::string> lines;
};

TEST(OrderLoggerRetry, RowsKeptWithNoLaterMessageAreWrittenByTheRetryTimer) {
  RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 20ms});
  ASSERT_TRUE(logger.started());
  OrdersFile other(logger.db);
  other.execute("BEGIN EXCLUSIVE");
  logger.send({logged_order("1", 1), logged_order("2", 1)});
  ASSERT_TRUE(e2e::eventually([] { return shows("[order-logger] insert error: database is locked"); }, 10s));

  other.execute("COMMIT");
  EXPECT_TRUE(e2e::eventually(
      [&] { return other.rows("SELECT count(*) FROM orders") == std::vector<SqlRow>{{std::int64_t{2}}}; }, 10s));
  EXPECT_TRUE(logger.close_window(10s));
  EXPECT_EQ(logger.lines, logger.lines_after_start("[order-logger] insert error: database is locked\n"
                                                   "[order-logger] insert recovered, kept rows written: 2\n"
                                                   "[order-logger] shutting down\n"));
}

// The busy timeout is far longer than the close's wait (the product's is 5 s): the logger
// waiting for the lock stops at the close's deadline, not at its busy timeout, and its rows
// are named by the close's return. Whether the logger ended by the close's limit, and so
// which of them named the rows, is the machine's affair.
TEST(OrderLoggerRetry, TheWindowsCloseEndsALoggerWaitingForALockInTimeWithItsLine) {
  TestDiskVfs disk;
  RunningLogger logger({.busy_timeout = std::chrono::hours(1)});
  ASSERT_TRUE(logger.started());
  OrdersFile other(logger.db);
  other.execute("BEGIN EXCLUSIVE");
  logger.send({logged_order("1", 1)});
  logger.send({logged_order("2", 1), logged_order("3", 1)});
  EXPECT_TRUE(e2e::eventually([&] { return disk.refused_locks() > 0; }, e2e::hang_limit));

  shut_down_order_log(logger.gui, 1s);
  const std::string named = app::captured_stderr_so_far();
  EXPECT_TRUE(logger.gui.order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit))
      << "the logger waited out its busy timeout";
  logger.lines = testing::internal::GetCapturedStderr();
  const std::string named_line = "[order-logger] kept rows not written at shutdown: 3\n";
  EXPECT_TRUE(named.contains(named_line)) << named;
  std::string its_own = *logger.lines;
  const auto named_at = its_own.find(named_line);
  ASSERT_NE(named_at, std::string::npos) << its_own;
  its_own.erase(named_at, named_line.size());
  EXPECT_EQ(its_own, logger.lines_after_start("[order-logger] insert error: database is locked\n"
                                              "[order-logger] shutting down\n"));
  other.execute("COMMIT");
  EXPECT_EQ(other.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{0}}});
}

// The lock went after an outage and tens of thousands of rows kept meanwhile are being
// written back when the window closes, on a disk that holds up a commit. However busy the
// machine, every row not written is named before the close returns: by the logger, which
// the deadline ends between two rows and which names them at once, before its file's close
// (a checkpoint, which the disk holds up in turn); or, while the logger is still held in its
// commit when the close's limit passes, by the close, and the logger names them no more.
TEST(OrderLoggerRetry, TheWindowsCloseNamesEveryRowALongWriteBackLeavesBeforeItReturns) {
  constexpr int kept = 30'000;
  for (const bool held_past_the_limit : {false, true}) {
    SCOPED_TRACE(held_past_the_limit ? "held past the close's limit" : "held until the deadline");
    TestDiskVfs disk;
    RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms});
    ASSERT_TRUE(logger.started());
    std::optional<OrdersFile> other(logger.db);
    other->execute("BEGIN EXCLUSIVE");
    std::vector<model::Order> backlog;
    for (int n = 0; n < kept; ++n) backlog.push_back(logged_order(std::to_string(n), 1));
    logger.send(backlog);
    const std::string failing = logger.lines_after_start("[order-logger] insert error: database is locked\n");
    ASSERT_TRUE(e2e::eventually([&] { return app::captured_stderr_so_far() == failing; }, 10s));
    // Some rows into the write-back, one row's commit is held up by the disk.
    disk.hold_wal_write(40);
    other->execute("COMMIT");
    ASSERT_TRUE(e2e::eventually([&] { return disk.holding(); }, 10s));
    const auto not_written = [&] {
      return kept - std::get<std::int64_t>(OrdersFile(logger.db).rows("SELECT count(*) FROM orders").at(0).at(0));
    };
    const auto named = [](std::int64_t rows) {
      return "[order-logger] kept rows not written at shutdown: " + std::to_string(rows) + "\n";
    };

    if (held_past_the_limit) {
      EXPECT_FALSE(logger.close_window(100ms));
      EXPECT_EQ(logger.lines, failing + named(not_written()));
      testing::internal::CaptureStderr();
      disk.release();
      EXPECT_TRUE(logger.gui.order_log_relay->wait_for_all(std::chrono::steady_clock::now() + 10s));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "[order-logger] shutting down\n");
      continue;
    }
    // The test's connection gone, the logger's close is the last one, which checkpoints.
    other.reset();
    // The close's deadline passes while the commit is held; its wait comes after.
    logger.gui.order_log_relay->close_by(std::chrono::steady_clock::now());
    disk.hold_sync();
    disk.release();
    ASSERT_TRUE(e2e::eventually([&] { return disk.holding(); }, 10s));
    const std::string before_its_file_closed = app::captured_stderr_so_far();
    disk.release();

    EXPECT_TRUE(logger.close_window(10s));
    const std::int64_t unwritten = not_written();
    EXPECT_GT(unwritten, 0);
    EXPECT_LT(unwritten, kept);
    EXPECT_EQ(before_its_file_closed, failing + named(unwritten) + "[order-logger] shutting down\n");
    EXPECT_EQ(logger.lines, before_its_file_closed);
  }
}

// A connect not stored yet holds its logger's sender when the window closes, and its logger
// is held up in a commit by a slow disk past the close's limit, before it took the close's
// end: the close names the logger's rows, and the logger writes nothing more. The snapshot
// the connect queues then is named at once, not left to a logger that names nothing more.
TEST(OrderLoggerRetry, VersionsQueuedAfterTheCloseNamedTheLoggersRowsAreNamedAtOnce) {
  TestDiskVfs disk;
  RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms});
  ASSERT_TRUE(logger.started());
  const app::OrderLogSender connecting = *logger.gui.order_log_sender.load();
  disk.hold_wal_write(1);
  logger.send({logged_order("1", 1)});
  ASSERT_TRUE(e2e::eventually([&] { return disk.holding(); }, e2e::hang_limit));
  EXPECT_FALSE(logger.close_window(100ms));
  EXPECT_EQ(logger.lines, logger.lines_after_start("[order-logger] kept rows not written at shutdown: 1\n"));

  testing::internal::CaptureStderr();
  queue_order_log(connecting, "ACC-1", {logged_order("2", 1), logged_order("3", 1)});
  const std::string named_at_once = app::captured_stderr_so_far();
  disk.release();
  EXPECT_TRUE(logger.gui.order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit));
  EXPECT_EQ(named_at_once, "[order-logger] kept rows not written at shutdown: 2\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), named_at_once + "[order-logger] shutting down\n");
}

// A file the logger cannot open or set up at first, or that takes no writes, and then can:
// the versions sent meanwhile wait, and are written once each, in the order they came,
// before those sent later; one line says the setup or the writes fail, one that the setup
// or the writes recovered and the kept rows are written.
TEST(OrderLoggerRetry, VersionsSentWhileTheFileCannotBeSetUpOrWrittenAreWrittenOnceItCan) {
  struct Case {
    const char* name;
    // Makes the file fail, before the logger starts.
    std::function<void(const RunningLogger&, TestDiskVfs&)> fail;
    std::function<void(const RunningLogger&, TestDiskVfs&)> mend;
    // The line that says so; it follows the started line when the setup itself succeeds.
    const char* failing_line;
    bool setup_fails;
  };
  const Case cases[] = {
      {"its folder is taken by a file",
       [](const RunningLogger& logger, TestDiskVfs&) { std::ofstream(logger.db.parent_path()) << "a file"; },
       [](const RunningLogger& logger, TestDiskVfs&) { std::filesystem::remove(logger.db.parent_path()); },
       "[order-logger] setup error, retrying: Failed to create DB directory: Not a directory", true},
      {"a folder stands at its path",
       [](const RunningLogger& logger, TestDiskVfs&) { std::filesystem::create_directories(logger.db); },
       [](const RunningLogger& logger, TestDiskVfs&) { std::filesystem::remove(logger.db); },
       "[order-logger] setup error, retrying: Failed to open orders DB: unable to open database file", true},
      {"the disk is full",
       [](const RunningLogger& logger, TestDiskVfs& disk) {
         std::filesystem::create_directories(logger.db.parent_path());
         disk.set_full(true);
       },
       [](const RunningLogger&, TestDiskVfs& disk) { disk.set_full(false); },
       "[order-logger] setup error, retrying: Failed to set WAL mode: database or disk is full", true},
      {"the file is read-only",
       [](const RunningLogger& logger, TestDiskVfs& disk) {
         // Set up by an earlier run, then made read-only while another program holds it.
         ASSERT_TRUE(OrderLogDatabase::open(logger.db, {}, [] { return false; }));
         disk.set_read_only(true);
       },
       [](const RunningLogger&, TestDiskVfs& disk) { disk.set_read_only(false); },
       "[order-logger] insert error: attempt to write a readonly database", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDiskVfs disk;
    RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms}, [&](RunningLogger& ready) {
      ready.db = ready.folder.path() / "kestrune" / "orders.db";
      c.fail(ready, disk);
    });
    logger.send({logged_order("1", 1), logged_order("2", 1)});
    ASSERT_TRUE(e2e::eventually([&] { return shows(c.failing_line); }, 10s));
    logger.send({logged_order("1", 2)});
    c.mend(logger, disk);
    // How many rows were kept depends on how far the logger got before the mend.
    const std::string recovered =
        std::string("[order-logger] ") + (c.setup_fails ? "setup" : "insert") + " recovered, kept rows written: ";
    ASSERT_TRUE(e2e::eventually([&] { return app::captured_stderr_so_far().contains(recovered); }, 10s));
    logger.send({logged_order("3", 1)});

    EXPECT_TRUE(logger.close_window(10s));
    std::vector<std::string> expected_lines = {c.failing_line, logger.started_line(), recovered,
                                               "[order-logger] shutting down"};
    if (!c.setup_fails) std::swap(expected_lines[0], expected_lines[1]);
    EXPECT_EQ(app::lines_without_counts(*logger.lines, "[order-logger]"), expected_lines);
    OrdersFile file(logger.db);
    EXPECT_EQ(file.rows("SELECT order_id, version FROM orders ORDER BY rowid"),
              (std::vector<SqlRow>{{"1", std::int64_t{1}}, {"2", std::int64_t{1}}, {"1", std::int64_t{2}},
                                   {"3", std::int64_t{1}}}));
    // Each row was inserted once.
    EXPECT_EQ(file.rows("SELECT seq FROM sqlite_sequence"), std::vector<SqlRow>{{std::int64_t{4}}});
  }
}

// Another program holds the file's lock while a connect's logger sets it up, and the
// earlier connection's logger is still ending: the versions sent meanwhile wait in the
// channel, and the lock goes before the logger takes them. They are written, and the line
// that says the setup recovered counts them.
TEST(OrderLoggerRetry, TheSetupsRecoveryLineCountsTheVersionsThatWaitedInTheChannel) {
  std::optional<OrdersFile> other;
  app::OrderLogRelay::Ticket earlier = 0;
  RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms}, [&](RunningLogger& ready) {
    other.emplace(ready.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    other->execute("BEGIN EXCLUSIVE");
    earlier = ready.gui.order_log_relay->join();
  });
  const std::string setup_error = "[order-logger] setup error, retrying: Failed to open orders DB: database is locked";
  ASSERT_TRUE(e2e::eventually([&] { return shows(setup_error); }, 10s));
  for (int n = 1; n <= 5; ++n) logger.send({logged_order(std::to_string(n), 1)});
  other->execute("COMMIT");
  logger.gui.order_log_relay->leave(earlier);
  const std::string recovered = "[order-logger] setup recovered, kept rows written: ";
  ASSERT_TRUE(e2e::eventually([&] { return app::captured_stderr_so_far().contains(recovered); }, 10s));
  for (int n = 6; n <= 8; ++n) logger.send({logged_order(std::to_string(n), 1)});

  EXPECT_TRUE(logger.close_window(10s));
  EXPECT_EQ(logger.lines,
            setup_error + "\n" + logger.lines_after_start(recovered + "5\n[order-logger] shutting down\n"));
  EXPECT_EQ(other->rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{8}}});
}

// The setup fails for now (a full disk), then for good (the file is replaced by one that is
// no database): one line names the new cause, the rows kept meanwhile are named, and the
// logger ends by itself, also after a disconnect, leaving the file as it was.
TEST(OrderLoggerRetry, ASetupFailingForNowAndThenForGoodEndsTheLoggerNamingTheKeptRows) {
  for (const bool disconnected : {false, true}) {
    SCOPED_TRACE(disconnected ? "after a disconnect" : "while connected");
    TestDiskVfs disk;
    RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms}, [&](RunningLogger&) { disk.set_full(true); });
    // Queued before the file changes, so both are kept before the refusal.
    logger.send({logged_order("1", 1), logged_order("2", 1)});
    if (disconnected) {
      logger.gui.order_log_sender.with(
          [](const std::optional<app::OrderLogSender>& sender) { sender->channel.send(app::OrderLogShutdown{}); });
    }
    const std::string setup_error =
        "[order-logger] setup error, retrying: Failed to set WAL mode: database or disk is full";
    ASSERT_TRUE(e2e::eventually([&] { return shows(setup_error); }, 10s));
    // Replaced in one step: the full disk keeps the logger from setting up the empty file it
    // made, and no try sees the file half written.
    const std::string not_a_database(4096, 'x');
    const std::filesystem::path other = logger.folder.path() / "other.db";
    std::ofstream(other) << not_a_database;
    std::filesystem::rename(other, logger.db);

    EXPECT_TRUE(logger.gui.order_log_relay->wait_for_all(std::chrono::steady_clock::now() + 10s));
    EXPECT_TRUE(logger.close_window(10s));
    EXPECT_EQ(logger.lines, setup_error +
                                "\n[order-logger] thread error: Failed to open orders DB: file is not a database\n"
                                "[order-logger] kept rows not written at shutdown: 2\n");
    std::ifstream file(logger.db, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == not_a_database) << "the file changed";
  }
}

}  // namespace
}  // namespace kestrune::order_log
