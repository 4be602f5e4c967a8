// The order logger killed in the middle of a burst: the file it leaves behind opens, passes
// SQLite's integrity check and holds the burst's first orders in full, each row's columns
// agreeing with its JSON text. The logger runs in a forked child on a real file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "order_log/order_logger.h"
#include "logger_alone.h"
#include "order_log_messages.h"
#include "orders_file.h"
#include "scoped_env.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

constexpr int burst_messages = 20;
constexpr int orders_per_message = 500;
constexpr int burst_orders = burst_messages * orders_per_message;

std::string account_of_message(int message) { return "ACC-" + std::to_string(message % 2 + 1); }

// Order `n` of the burst: four versions of each order id, every (id, version) pair new so
// that each order adds a row. Fields are left out in patterns of different lengths, so
// rows mix present and absent values.
model::Order burst_order(int n) {
  const std::int64_t version = n % 4 + 1;
  model::Order made;
  if (n % 97 != 0) made.order_id = std::to_string(5000 + n / 4);
  made.order_chain_id = made.order_id;
  made.version = version;
  if (n % 7 != 0) made.instrument = "SYM" + std::to_string(n % 50);
  made.side = n % 2 ? "BUY" : "SELL";
  if (n % 3 != 0) made.order_type = "LIMIT";
  made.status = version == 4 ? "FILLED" : "WORKING";
  if (n % 5 != 0) made.final_status = version == 4;
  if (n % 11 != 0) made.quantity = 100.0 + n % 9;
  if (n % 3 != 0) made.limit_price = 150.25 + n * 0.01;
  if (version == 4) made.average_price = 150.5;
  if (version > 1) made.filled_quantity = 25.0 * static_cast<double>(version - 1);
  made.tif = "DAY";
  made.issue_time = "2025-03-05T14:03:07Z";
  if (n % 2) made.transaction_time = "2025-03-05T14:03:08Z";
  return made;
}

std::vector<app::OrderLogMessage> burst() {
  std::vector<app::OrderLogMessage> messages;
  for (int message = 0; message < burst_messages; ++message) {
    app::OrderLogOrders orders{account_of_message(message), {}};
    for (int i = 0; i < orders_per_message; ++i) orders.orders.push_back(burst_order(message * orders_per_message + i));
    messages.emplace_back(std::move(orders));
  }
  return messages;
}

// A forked child that runs the order logger over `messages` into `db` and then ends. A
// child still running when the test lets go of it is killed and reaped.
class LoggerProcess {
 public:
  LoggerProcess(const std::filesystem::path& db, std::vector<app::OrderLogMessage> messages) : m_pid(::fork()) {
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
      // Nothing may unwind into the test framework's copy in the child.
      try {
        run_logger_alone(db, channel_with(std::move(messages)));
      } catch (...) {
        std::_Exit(1);
      }
      std::_Exit(0);
    }
  }
  LoggerProcess(const LoggerProcess&) = delete;
  LoggerProcess& operator=(const LoggerProcess&) = delete;
  ~LoggerProcess() {
    if (m_pid > 0) kill();
  }

  // Sends SIGKILL, which no process can hold off, so the wait for the end is short.
  // Gives the wait status.
  int kill() {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }

 private:
  pid_t m_pid;
};

// Through a connection that is closed again, so that after the kill nothing but the test's
// last connection has the file open.
std::int64_t committed_rows(const std::filesystem::path& db) {
  OrdersFile file(db);
  return std::get<std::int64_t>(file.rows("SELECT count(*) FROM orders").at(0).at(0));
}

// A JSON member as its column stores it: null as NULL, true and false as 1 and 0.
SqlValue column_value(const nlohmann::json& member) {
  switch (member.type()) {
    case nlohmann::json::value_t::null:
      return std::monostate{};
    case nlohmann::json::value_t::boolean:
      return std::int64_t{member.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return member.get<std::int64_t>();
    case nlohmann::json::value_t::number_float:
      return member.get<double>();
    case nlohmann::json::value_t::string:
      return member.get<std::string>();
    default:
      throw std::invalid_argument("no column holds " + member.dump());
  }
}

TEST(OrderLoggerCrashTest, AKillInTheMiddleOfABurstLeavesWholeRowsInASoundFile) {
  config::TempFolder folder;
  const std::filesystem::path db = folder.path() / "orders.db";
  // The table exists before the burst, so its rows can be counted from the start.
  run_logger_alone(db, channel_with({}));

  LoggerProcess logger(db, burst());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::int64_t seen = 0;
  while ((seen = committed_rows(db)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  const int status = logger.kill();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the logger ended before the kill";
  ASSERT_GT(seen, 0) << "no row within the time limit";

  OrdersFile file(db);
  EXPECT_EQ(file.rows("PRAGMA integrity_check"), std::vector<SqlRow>{{"ok"}});
  // Each column after raw_json and account_id, with the JSON member it is filled from.
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"order_id", "orderId"},
      {"order_chain_id", "orderChainId"},
      {"version", "version"},
      {"instrument", "instrument"},
      {"side", "side"},
      {"order_type", "type"},
      {"status", "status"},
      {"final_status", "finalStatus"},
      {"quantity", "quantity"},
      {"limit_price", "limitPrice"},
      {"average_price", "averagePrice"},
      {"filled_quantity", "filledQuantity"},
      {"tif", "tif"},
      {"issue_time", "issueTime"},
      {"transaction_time", "transactionTime"},
  };
  std::string select = "SELECT raw_json, account_id";
  for (const auto& [column, member] : columns) select += ", " + column;
  const auto rows = file.rows(select + " FROM orders ORDER BY id");
  // Every row committed before the kill is kept; the burst did not finish.
  ASSERT_GE(rows.size(), static_cast<std::size_t>(seen));
  ASSERT_LT(rows.size(), static_cast<std::size_t>(burst_orders));

  for (std::size_t n = 0; n < rows.size(); ++n) {
    SCOPED_TRACE("row " + std::to_string(n));
    const SqlRow& row = rows[n];
    // The rows are the burst's first orders, in the order sent.
    const std::string& raw_json = std::get<std::string>(row[0]);
    ASSERT_EQ(raw_json, json_of(burst_order(static_cast<int>(n))));
    ASSERT_EQ(row[1], SqlValue{account_of_message(static_cast<int>(n) / orders_per_message)});
    const nlohmann::json parsed = nlohmann::json::parse(raw_json);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      ASSERT_EQ(row[i + 2], column_value(parsed.at(columns[i].second))) << columns[i].first;
    }
  }
}

}  // namespace
}  // namespace kestrune::order_log
