// The order logger on its own thread while another connection holds the lock of a real
// "orders.db": the rows it kept are written by its retry timer once the lock goes, with no
// further message, and the window's close ends it in time even while the lock stays or
// while a long backlog is being written back.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "order_log/order_log_shutdown.h"
#include "order_log/order_logger.h"
#include "order_log_messages.h"
#include "orders_file.h"
#include "polling.h"
#include "scoped_env.h"
#include "test_disk_vfs.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// What the logger wrote to standard error so far, while the test captures it into a file.
std::string lines_so_far() {
  std::ifstream captured("/proc/self/fd/2");
  return {std::istreambuf_iterator<char>(captured), std::istreambuf_iterator<char>()};
}

bool shows(const std::string& line) { return lines_so_far().find(line + "\n") != std::string::npos; }

// A logger started as a connection starts it, held in the window's state, beside the
// test's own connection to its file.
struct RunningLogger {
  explicit RunningLogger(const app::OrderLogSettings& settings) {
    testing::internal::CaptureStderr();
    gui.order_log_sender.store(start_order_logger(db, gui.order_log_relay, settings).value());
    started = e2e::eventually([&] { return shows(started_line()); }, 10s);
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

  void send(std::vector<model::Order> orders) {
    gui.order_log_sender.with([&](const std::optional<app::OrderLogSender>& sender) {
      sender->channel.send(app::OrderLogOrders{"ACC-1", std::move(orders)});
    });
  }
  std::string started_line() const { return "[order-logger] started, db=" + db.string(); }
  std::string lines_after_start(const std::string& lines_after) const { return started_line() + "\n" + lines_after; }

  config::TempFolder folder;
  std::filesystem::path db = folder.path() / "orders.db";
  app::GuiState gui{std::nullopt};
  bool started = false;
  std::optional<std::string> lines;
};

TEST(OrderLoggerRetry, RowsKeptWithNoLaterMessageAreWrittenByTheRetryTimer) {
  RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 20ms});
  ASSERT_TRUE(logger.started);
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

// The product's busy timeout is longer than the close's wait: the logger stops waiting in
// time to name what it could not write.
TEST(OrderLoggerRetry, TheWindowsCloseEndsALoggerWaitingForALockInTimeWithItsLine) {
  RunningLogger logger({});
  ASSERT_TRUE(logger.started);
  OrdersFile other(logger.db);
  other.execute("BEGIN EXCLUSIVE");
  logger.send({logged_order("1", 1)});
  logger.send({logged_order("2", 1), logged_order("3", 1)});

  EXPECT_TRUE(logger.close_window(1s));
  EXPECT_EQ(logger.lines, logger.lines_after_start("[order-logger] insert error: database is locked\n"
                                                   "[order-logger] kept rows not written at shutdown: 3\n"
                                                   "[order-logger] shutting down\n"));
  other.execute("COMMIT");
  EXPECT_EQ(other.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{0}}});
}

// The lock went after an outage and the rows kept meanwhile are being written back when the
// window closes: the close's deadline ends the write-back between two rows, and the line
// names every row not written.
TEST(OrderLoggerRetry, TheWindowsCloseEndsALongWriteBackBetweenTwoRowsWithItsLine) {
  TestDiskVfs disk;
  RunningLogger logger({.busy_timeout = 0ms, .retry_interval = 10ms});
  ASSERT_TRUE(logger.started);
  OrdersFile other(logger.db);
  other.execute("BEGIN EXCLUSIVE");
  constexpr int kept = 200;
  std::vector<model::Order> backlog;
  for (int n = 0; n < kept; ++n) backlog.push_back(logged_order(std::to_string(n), 1));
  logger.send(backlog);
  ASSERT_TRUE(e2e::eventually([] { return shows("[order-logger] insert error: database is locked"); }, 10s));

  // Some rows into the write-back, one row's commit is held up by the disk until the
  // close's deadline has passed.
  disk.hold_wal_write(40);
  other.execute("COMMIT");
  ASSERT_TRUE(e2e::eventually([&] { return disk.holding(); }, 10s));
  auto closed = std::async(std::launch::async, [&] { return logger.close_window(1s); });
  const app::OrderLogRelay::Ticket only_logger = 0;
  ASSERT_TRUE(e2e::eventually([&] { return logger.gui.order_log_relay->must_stop(only_logger); }, 10s));
  disk.release();

  EXPECT_TRUE(closed.get());
  const auto written = std::get<std::int64_t>(other.rows("SELECT count(*) FROM orders").at(0).at(0));
  EXPECT_GT(written, 0);
  EXPECT_LT(written, kept);
  EXPECT_EQ(logger.lines, logger.lines_after_start("[order-logger] insert error: database is locked\n"
                                                   "[order-logger] kept rows not written at shutdown: " +
                                                   std::to_string(kept - written) +
                                                   "\n"
                                                   "[order-logger] shutting down\n"));
}

}  // namespace
}  // namespace kestrune::order_log
