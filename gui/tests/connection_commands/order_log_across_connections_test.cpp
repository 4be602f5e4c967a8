// The order log across connections while another process holds "orders.db": what the
// logger of an ended connection could not write is written by the next connection's logger
// before its own rows, each version once and with its newest content, once the file takes
// it; and the window's close after a disconnect, or while a connect has not stored its new
// logger yet, names what the loggers could not write, also while a slow disk holds the
// logger up past the close's limit. A connect whose file cannot be opened yet succeeds, and
// its versions wait for the file; one whose file is refused at setup has every version sent
// to its logger named by the close.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "captured_stderr.h"
#include "connection_fixture.h"
#include "order_log_rows.h"
#include "orders_file.h"
#include "polling.h"
#include "program_orders_table.h"
#include "test_disk_vfs.h"

namespace kestrune::connection::testing {
namespace {

using fake_broker::FakeBroker;

// Another process's hold on the file: a connection of the test's own in an exclusive
// transaction until release. It waits for a lock the logger holds for a moment (its setup
// may still run when its table is there), however busy the machine.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& db) {
    if (sqlite3_open_v2(db.c_str(), &m_database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(m_database, static_cast<int>(e2e::hang_limit.count())) != SQLITE_OK ||
        sqlite3_exec(m_database, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("no lock: ") + sqlite3_errmsg(m_database));
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { sqlite3_close_v2(m_database); }

  void release() { sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* m_database = nullptr;
};

// Another tool's change to the file, made at once.
void change_file(const std::filesystem::path& db, const char* sql) {
  sqlite3* database = nullptr;
  const bool done = sqlite3_open_v2(db.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_busy_timeout(database, 5'000) == SQLITE_OK &&
                    sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  const std::string error = sqlite3_errmsg(database);
  sqlite3_close_v2(database);
  if (!done) throw std::runtime_error("file not changed: " + error);
}

model::Order order_of(std::int64_t version, const char* status, double filled = 0) {
  model::Order made = order("A", version);
  made.status = status;
  made.filled_quantity = filled;
  return made;
}

// The sum of the counts of the lines naming rows not written at shutdown.
int named_unwritten(const std::string& lines) {
  const std::string named = "[order-logger] kept rows not written at shutdown: ";
  int rows = 0;
  std::istringstream read(lines);
  for (std::string line; std::getline(read, line);) {
    if (line.starts_with(named)) rows += std::stoi(line.substr(named.size()));
  }
  return rows;
}

class OrderLogAcrossConnections : public ConnectionFixture {
 protected:
  // A write gives up soon on the lock (a lock held only for a moment, as a logger's close
  // takes it, is waited out), and kept rows are tried again soon.
  OrderLogAcrossConnections() : ConnectionFixture({.busy_timeout = 100ms, .retry_interval = 10ms}) {}

  std::filesystem::path orders_db() const { return folder.path() / "kestrune" / "orders.db"; }

  // Connects a broker whose orders come by push only, with `orders` in its snapshot.
  std::shared_ptr<FakeBroker> connect_with(std::vector<model::Order> orders) {
    auto broker = std::make_shared<FakeBroker>(fake_broker::FakeBrokerOptions{.fetched_lists = {}});
    state::AppState snapshot = initial_state();
    snapshot.orders = std::move(orders);
    will_connect(broker, snapshot);
    EXPECT_EQ(outcome_of("connect"), "null");
    return broker;
  }

  // The first connection (its broker in `first`, its stream in `first_events`), its
  // logger's table made, and the file locked; then the broker pushes `pushed`, which the
  // page shows and the logger cannot write.
  std::unique_ptr<FileLock> first_connection_pushes_during_a_lock(std::vector<model::Order> pushed) {
    first = connect_with({});
    EXPECT_FALSE(wait_for_rows("SELECT name FROM sqlite_master WHERE name = 'orders'", {"orders"}).empty());
    auto lock = std::make_unique<FileLock>(orders_db());
    first_events = first->take_event_sender(e2e::hang_limit);
    EXPECT_TRUE(first_events);
    const std::size_t shown = app->events().size();
    first_events->send(broker::event::Orders{"A1", std::move(pushed)});
    EXPECT_TRUE(app->wait_for_events(shown + 1, e2e::hang_limit));
    return lock;
  }

  // Whether the first connection's logger has tried to write what it was pushed and kept
  // it, while standard error is captured: its rows are then named whatever comes next.
  static bool first_logger_met_the_lock() {
    return e2e::eventually([] { return app::captured_stderr_shows("[order-logger] insert error: database is locked"); },
                           e2e::hang_limit);
  }

  // The window's close with `limit`, standard error captured from before it; gives the
  // lines written by its return, by which it has named what the loggers could not write.
  // It returns once every logger has ended, or once its limit has passed on a machine too
  // busy for them to end by then; they end after it all the same.
  std::string close_window(std::chrono::milliseconds limit) {
    const auto started = std::chrono::steady_clock::now();
    const bool ended = order_log::shut_down_order_log(*gui, limit);
    const auto waited = std::chrono::steady_clock::now() - started;
    std::string by_return = app::captured_stderr_so_far();
    EXPECT_TRUE(ended || waited >= limit) << "the close left a logger running before its limit";
    EXPECT_TRUE(gui->order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit))
        << "a logger never ended";
    return by_return;
  }

  std::shared_ptr<FakeBroker> first;
  // Held, so the first connection's stream stays open as a live broker's does.
  std::optional<broker::Sender<broker::BrokerEvent>> first_events;

  // The first column of `query`'s rows once they equal `expected`, or what they are after a
  // generous limit.
  std::vector<std::string> wait_for_rows(const char* query, const std::vector<std::string>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + e2e::hang_limit;
    for (;;) {
      auto rows = logged_texts(orders_db(), query);
      if (rows == expected || std::chrono::steady_clock::now() >= deadline) return rows;
      std::this_thread::sleep_for(10ms);
    }
  }
  // "id:order_id/version:status:filled" of every row, oldest first; a row written again
  // gets a new id.
  std::vector<std::string> wait_for_logged(const std::vector<std::string>& expected) {
    return wait_for_rows(
        "SELECT id || ':' || order_id || '/' || version || ':' || status || ':' || filled_quantity "
        "FROM orders ORDER BY id",
        expected);
  }
  // The same without the id.
  std::vector<std::string> wait_for_content(const std::vector<std::string>& expected) {
    return wait_for_rows(
        "SELECT order_id || '/' || version || ':' || status || ':' || filled_quantity FROM orders ORDER BY id",
        expected);
  }
};

// The first logger kept A v1; the connection ended and the next one's snapshot brings A v2.
// Both versions are written once each, in the order they came.
TEST_F(OrderLogAcrossConnections, ADisconnectAndAConnectDuringALockLoseNoVersion) {
  auto lock = first_connection_pushes_during_a_lock({order_of(1, "WORKING")});
  ASSERT_EQ(outcome_of("disconnect"), "null");
  connect_with({order_of(2, "FILLED", 10)});
  lock->release();

  const std::vector<std::string> each_once = {"1:A/1:WORKING:0.0", "2:A/2:FILLED:10.0"};
  EXPECT_EQ(wait_for_logged(each_once), each_once);
}

// The next connection's snapshot carries newer content of the version the first logger
// kept: the newer content is what stays.
TEST_F(OrderLogAcrossConnections, OfTwoCopiesOfAVersionAcrossTwoConnectionsTheNewerStays) {
  auto lock = first_connection_pushes_during_a_lock({order_of(1, "WORKING")});
  connect_with({order_of(1, "PARTIALLY_FILLED", 4)});
  lock->release();

  const std::vector<std::string> newer = {"A/1:PARTIALLY_FILLED:4.0"};
  EXPECT_EQ(wait_for_content(newer), newer);
}

// A trader noted every version the first connection logged, in a column their tool added.
// The next connect's snapshot lists those versions again, one with newer content, and
// writes them again: every note stays, beside the newer content.
TEST_F(OrderLogAcrossConnections, NotesOnTheVersionsTheNextConnectsSnapshotWritesAgainAreKept) {
  const char* query =
      "SELECT order_id || '/' || version || ':' || ifnull(status, '-') || ':' || ifnull(note, '-') "
      "FROM orders ORDER BY id";
  connect_with({order_of(1, "WORKING"), order("B", 1), order("C", 1)});
  const std::vector<std::string> logged = {"A/1", "B/1", "C/1"};
  ASSERT_EQ(wait_for_rows("SELECT order_id || '/' || version FROM orders ORDER BY id", logged), logged);
  change_file(orders_db(), "ALTER TABLE orders ADD COLUMN note TEXT; UPDATE orders SET note = 'noted ' || order_id");
  ASSERT_EQ(outcome_of("disconnect"), "null");

  connect_with({order("B", 1), order("C", 1), order_of(1, "FILLED", 10)});

  const std::vector<std::string> noted = {"B/1:-:noted B", "C/1:-:noted C", "A/1:FILLED:noted A"};
  EXPECT_EQ(wait_for_rows(query, noted), noted);
}

// After a disconnect no sender is left, but the ended connection's logger still waits for
// the file: the window's close waits for it, and the versions it could not write are named
// before the close returns, once.
TEST_F(OrderLogAcrossConnections, TheWindowsCloseAfterADisconnectNamesWhatTheEndedLoggerCouldNotWrite) {
  ::testing::internal::CaptureStderr();
  auto lock = first_connection_pushes_during_a_lock({order("A", 1), order("B", 1)});
  EXPECT_TRUE(first_logger_met_the_lock());
  EXPECT_EQ(outcome_of("disconnect"), "null");

  const std::string named = close_window(1s);
  const std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(named_unwritten(named), 2) << named;
  EXPECT_EQ(app::lines_without_counts(lines, "[order-logger]"),
            (std::vector<std::string>{
                "[order-logger] started, db=" + orders_db().string(), "[order-logger] insert error: database is locked",
                "[order-logger] kept rows not written at shutdown: ", "[order-logger] shutting down"}));
  EXPECT_EQ(named_unwritten(lines), 2) << lines;
  lock->release();
  EXPECT_EQ(logged_texts(orders_db(), "SELECT count(*) FROM orders"), std::vector<std::string>{"0"});
}

// The configuration folder is taken by a file at the connect, so the logger cannot set
// "orders.db" up: the connect succeeds all the same, and every version of the connection
// waits for the file; once the folder can be made they are written, once each, in the order
// they came, with one line when the setup fails and one when it recovered and the kept rows
// are written.
TEST_F(OrderLogAcrossConnections, AConnectWhoseFileCannotBeSetUpYetSucceedsAndItsVersionsWaitForTheFile) {
  std::ofstream(orders_db().parent_path()) << "a file where the folder goes";
  ::testing::internal::CaptureStderr();
  auto broker = connect_with({order_of(1, "WORKING")});
  const std::string setup_error =
      "[order-logger] setup error, retrying: Failed to create DB directory: Not a directory";
  EXPECT_TRUE(e2e::eventually([&] { return app::captured_stderr_shows(setup_error); }, e2e::hang_limit));
  auto events = broker->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(events);
  const std::size_t shown = app->events().size();
  events->send(broker::event::Orders{"A1", {order_of(2, "FILLED", 10)}});
  ASSERT_TRUE(app->wait_for_events(shown + 1, e2e::hang_limit));

  std::filesystem::remove(orders_db().parent_path());
  const std::vector<std::string> each_once = {"1:A/1:WORKING:0.0", "2:A/2:FILLED:10.0"};
  EXPECT_EQ(wait_for_logged(each_once), each_once);
  close_window(2s);
  EXPECT_EQ(app::lines_without_counts(::testing::internal::GetCapturedStderr(), "[order-logger]"),
            (std::vector<std::string>{
                setup_error, "[order-logger] started, db=" + orders_db().string(),
                "[order-logger] setup recovered, kept rows written: ", "[order-logger] shutting down"}));
}

// A connect that replaces a connection whose logger keeps rows under a lock has started its
// new logger, which the earlier one hands the rows to, and is still ending the earlier
// broker when the window closes: the close ends the new logger too, and the rows are named
// before it returns, once. Both loggers end, each with its line; which line comes first is
// the machine's affair.
TEST_F(OrderLogAcrossConnections, TheWindowsCloseBeforeAConnectStoresItsLoggerNamesWhatThatLoggerCouldNotWrite) {
  ::testing::internal::CaptureStderr();
  auto lock = first_connection_pushes_during_a_lock({order("A", 1), order("B", 1)});
  EXPECT_TRUE(first_logger_met_the_lock());
  first->hold("disconnect");
  will_connect(std::make_shared<FakeBroker>(fake_broker::FakeBrokerOptions{.fetched_lists = {}}));
  auto connecting = std::async(std::launch::async, [&] { return outcome_of("connect"); });
  EXPECT_TRUE(first->wait_for_calls("disconnect", 1, e2e::hang_limit));

  const std::string named = close_window(1s);
  const std::string lines = ::testing::internal::GetCapturedStderr();
  first->release("disconnect");
  EXPECT_EQ(named_unwritten(named), 2) << named;
  std::vector<std::string> logger_lines = app::lines_without_counts(lines, "[order-logger]");
  std::ranges::sort(logger_lines);
  const std::string started = "[order-logger] started, db=" + orders_db().string();
  EXPECT_EQ(logger_lines, (std::vector<std::string>{
                              "[order-logger] insert error: database is locked",
                              "[order-logger] kept rows not written at shutdown: ", "[order-logger] shutting down",
                              "[order-logger] shutting down", started, started}));
  EXPECT_EQ(named_unwritten(lines), 2) << lines;
  EXPECT_EQ(connecting.get(), "null");
  lock->release();
  EXPECT_EQ(logged_texts(orders_db(), "SELECT count(*) FROM orders"), std::vector<std::string>{"0"});
}

// As above, but the earlier broker lets go while the close waits, once the new logger has
// named what it could not write and takes nothing more: the connect's snapshot, queued to
// that logger, is named in the close's lines with the rows it kept.
TEST_F(OrderLogAcrossConnections, ASnapshotQueuedWhileTheCloseWaitsIsNamedInTheClosesLines) {
  ::testing::internal::CaptureStderr();
  auto lock = first_connection_pushes_during_a_lock({order("A", 1), order("B", 1)});
  EXPECT_TRUE(first_logger_met_the_lock());
  first->hold("disconnect");
  state::AppState snapshot = initial_state();
  snapshot.orders = {order("C", 1), order("D", 1), order("E", 1)};
  will_connect(std::make_shared<FakeBroker>(fake_broker::FakeBrokerOptions{.fetched_lists = {}}), snapshot);
  auto connecting = std::async(std::launch::async, [&] { return outcome_of("connect"); });
  EXPECT_TRUE(first->wait_for_calls("disconnect", 1, e2e::hang_limit));

  auto closing = std::async(std::launch::async, [&] { return close_window(1s); });
  const bool kept_named =
      e2e::eventually([] { return app::captured_stderr_shows("[order-logger] kept rows not written at shutdown: 2"); },
                      e2e::hang_limit);
  first->release("disconnect");
  EXPECT_EQ(connecting.get(), "null");
  closing.get();
  const std::string lines = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(kept_named) << lines;
  EXPECT_EQ(named_unwritten(lines), 5) << lines;
  lock->release();
  EXPECT_EQ(logged_texts(orders_db(), "SELECT count(*) FROM orders"), std::vector<std::string>{"0"});
}

// Another tool's unique index, which a version the program writes could collide on, makes
// the file not the program's: each connect's logger is refused at setup, at once after the
// connect queued its snapshot to it, or before. Every version sent to such a logger, the
// snapshot and what the broker pushed once it had ended, is named in the window's close
// line, also across a disconnect and a connect between; nothing is written to the file.
class RefusedFileAtTheClose : public OrderLogAcrossConnections, public ::testing::WithParamInterface<bool> {
 protected:
  // Connects with a snapshot of five versions, waits until the logger was refused and has
  // ended, and has the broker push two more.
  void connect_to_the_refused_file(const std::string& pushed) {
    auto broker = connect_with({order("A", 1), order("B", 1), order("C", 1), order("D", 1), order("E", 1)});
    ASSERT_TRUE(gui->order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit));
    auto events = broker->take_event_sender(e2e::hang_limit);
    ASSERT_TRUE(events);
    const std::size_t shown = app->events().size();
    events->send(broker::event::Orders{"A1", {order(pushed, 1), order(pushed, 2)}});
    ASSERT_TRUE(app->wait_for_events(shown + 1, e2e::hang_limit));
  }
};

TEST_P(RefusedFileAtTheClose, EveryVersionSentToTheRefusedLoggersIsNamed) {
  const bool reconnected = GetParam();
  std::filesystem::create_directories(orders_db().parent_path());
  order_log::OrdersFile(orders_db(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
      .execute(order_log::program_table + "; CREATE UNIQUE INDEX one_per_symbol ON orders (instrument)");
  ::testing::internal::CaptureStderr();
  connect_to_the_refused_file("F");
  if (reconnected) {
    ASSERT_EQ(outcome_of("disconnect"), "null");
    connect_to_the_refused_file("G");
  }

  EXPECT_TRUE(order_log::shut_down_order_log(*gui, 1s));
  const std::string lines = ::testing::internal::GetCapturedStderr();
  const std::string refused =
      "[order-logger] thread error: Failed to create orders table: there is already a unique index on orders by "
      "other columns: one_per_symbol";
  std::vector<std::string> expected(reconnected ? 2 : 1, refused);
  expected.push_back("[order-logger] kept rows not written at shutdown: ");
  EXPECT_EQ(app::lines_without_counts(lines, "[order-logger]"), expected);
  EXPECT_EQ(named_unwritten(lines), reconnected ? 14 : 7) << lines;
  EXPECT_EQ(logged_texts(orders_db(), "SELECT count(*) FROM orders"), std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(OrderLogAcrossConnections, RefusedFileAtTheClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& reconnected) {
                           return reconnected.param ? "AcrossADisconnectAndAConnect" : "OneConnection";
                         });

// Tens of thousands of versions pushed during a lock are being written back when the window
// closes, on a disk that holds a commit up past the close's limit, while connected or after a
// disconnect: however busy the machine, the close names every version not written before it
// returns, and the logger, once it goes on, names them no more.
class HeldWriteBackAtTheClose : public OrderLogAcrossConnections, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldWriteBackAtTheClose, EveryVersionNotWrittenIsNamedBeforeTheCloseReturns) {
  constexpr int pushed = 20'000;
  std::vector<model::Order> orders;
  for (int n = 0; n < pushed; ++n) orders.push_back(order(std::to_string(n), 1));
  order_log::TestDiskVfs disk;
  auto lock = first_connection_pushes_during_a_lock(std::move(orders));
  if (GetParam()) {
    ASSERT_EQ(outcome_of("disconnect"), "null");
  }
  // Some rows into the write-back, one row's commit is held up by the disk.
  disk.hold_wal_write(40);
  lock->release();
  ASSERT_TRUE(e2e::eventually([&] { return disk.holding(); }, e2e::hang_limit));

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(order_log::shut_down_order_log(*gui, 100ms));
  const std::string lines = ::testing::internal::GetCapturedStderr();
  const int written = std::stoi(logged_texts(orders_db(), "SELECT count(*) FROM orders").at(0));
  EXPECT_LT(written, pushed);
  EXPECT_EQ(lines, "[order-logger] kept rows not written at shutdown: " + std::to_string(pushed - written) + "\n");

  ::testing::internal::CaptureStderr();
  disk.release();
  EXPECT_TRUE(gui->order_log_relay->wait_for_all(std::chrono::steady_clock::now() + e2e::hang_limit));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[order-logger] shutting down\n");
}

INSTANTIATE_TEST_SUITE_P(OrderLogAcrossConnections, HeldWriteBackAtTheClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& after_disconnect) {
                           return after_disconnect.param ? "AfterADisconnect" : "WhileConnected";
                         });

}  // namespace
}  // namespace kestrune::connection::testing
