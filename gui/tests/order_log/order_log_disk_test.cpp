// What the order log asks of the disk: a row is committed without waiting for a flush, the
// folders and files it creates are its owner's alone, while those already there keep their
// modes, and what a full disk refuses is written once it has room again.
#include <gtest/gtest.h>

#include "order_log/order_log_writer.h"
#include "order_log/order_logger.h"
#include "logger_alone.h"
#include "order_log_messages.h"
#include "orders_file.h"
#include "scoped_env.h"
#include "test_disk_vfs.h"

namespace kestrune::order_log {
namespace {

namespace fs = std::filesystem;

std::vector<model::Order> numbered_orders(int count) {
  std::vector<model::Order> orders(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    orders[static_cast<std::size_t>(n)].order_id = std::to_string(n);
    orders[static_cast<std::size_t>(n)].version = 1;
  }
  return orders;
}

void run_quietly(const fs::path& db, std::vector<app::OrderLogMessage> messages) {
  testing::internal::CaptureStderr();
  run_logger_alone(db, channel_with(std::move(messages)));
  testing::internal::GetCapturedStderr();
}

TEST(OrderLogDiskTest, RowsAreWrittenInWalModeWithoutAFlushToDiskPerRow) {
  config::TempFolder folder;
  const fs::path db = folder.path() / "orders.db";
  constexpr int rows = 200;
  int syncs = 0;
  {
    TestDiskVfs vfs;
    run_quietly(db, {app::OrderLogOrders{"ACC-1", numbered_orders(rows)}});
    syncs = vfs.syncs();
  }
  OrdersFile file(db);
  EXPECT_EQ(file.rows("PRAGMA journal_mode"), std::vector<SqlRow>{{"wal"}});
  EXPECT_EQ(file.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{rows}}});
  // A flush to disk with each commit would be at least one a row; without, the disk is
  // flushed only at checkpoints and at the close.
  EXPECT_LT(syncs, rows / 10);
}

TEST(OrderLogDiskTest, NewFoldersAndTheDatabaseFilesAreTheOwnersAlone) {
  // The usual umask, which leaves new files readable by everyone unless the program says
  // otherwise.
  config::ScopedUmask usual(022);
  config::TempFolder folder;
  const fs::path db = folder.path() / "kestrune" / "logs" / "orders.db";
  run_quietly(db, {});
  // A reader keeps the -wal and -shm files in place after the logger's close.
  OrdersFile reader(db);
  EXPECT_EQ(reader.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{0}}});
  run_quietly(db, {app::OrderLogOrders{"ACC-1", numbered_orders(1)}});

  EXPECT_EQ(config::file_mode(folder.path() / "kestrune"), 0700);
  EXPECT_EQ(config::file_mode(db.parent_path()), 0700);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_EQ(config::file_mode(db.string() + suffix), 0600) << "orders.db" << suffix;
  }
}

TEST(OrderLogDiskTest, AFolderOrDatabaseAlreadyThereKeepsItsModes) {
  config::ScopedUmask usual(022);
  config::TempFolder folder;
  const fs::path shared_folder = folder.path() / "shared";
  fs::create_directory(shared_folder);
  ::chmod(shared_folder.c_str(), 0755);
  const fs::path new_db = shared_folder / "orders.db";
  const fs::path old_db = folder.path() / "old.db";
  run_quietly(old_db, {});
  ::chmod(old_db.c_str(), 0644);

  run_quietly(new_db, {app::OrderLogOrders{"ACC-1", numbered_orders(1)}});
  run_quietly(old_db, {app::OrderLogOrders{"ACC-1", numbered_orders(1)}});

  EXPECT_EQ(config::file_mode(shared_folder), 0755);
  EXPECT_EQ(config::file_mode(new_db), 0600);
  EXPECT_EQ(config::file_mode(old_db), 0644);
  OrdersFile file(old_db);
  EXPECT_EQ(file.rows("SELECT count(*) FROM orders"), std::vector<SqlRow>{{std::int64_t{1}}});
}

TEST(OrderLogDiskTest, VersionsRefusedWhileTheDiskIsFullAreWrittenOnceItHasRoom) {
  config::TempFolder folder;
  const fs::path db = folder.path() / "orders.db";
  TestDiskVfs disk;
  const WriteStop never = [] { return false; };
  app::UnwrittenRows unwritten;
  OrderLogWriter writer(db, {}, never, unwritten);
  ASSERT_TRUE(writer.start());
  testing::internal::CaptureStderr();

  disk.set_full(true);
  writer.write({"ACC-1", {logged_order("1", 1), logged_order("2", 1)}});
  writer.write({"ACC-1", {logged_order("1", 2)}});
  EXPECT_FALSE(writer.retry());
  disk.set_full(false);
  writer.write({"ACC-1", {logged_order("3", 1)}});
  writer.caught_up();

  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[order-logger] insert error: database or disk is full\n"
            "[order-logger] insert recovered, kept rows written: 4\n");
  OrdersFile file(db);
  EXPECT_EQ(file.rows("SELECT order_id, version FROM orders ORDER BY id"),
            (std::vector<SqlRow>{{"1", std::int64_t{1}}, {"2", std::int64_t{1}}, {"1", std::int64_t{2}},
                                 {"3", std::int64_t{1}}}));
  EXPECT_EQ(file.rows("PRAGMA integrity_check"), std::vector<SqlRow>{{"ok"}});
}

}  // namespace
}  // namespace kestrune::order_log
