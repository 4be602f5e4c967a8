#include "order_log_load.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "order_path_session.h"
#include "polling.h"
#include "process_use.h"
#include "spread.h"

namespace kestrune::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto outage_length = 15s;
constexpr auto reconnect_into_outage = 5s;
constexpr auto sample_interval = 1s;
// How often the market's count of pushed versions is read, which bounds the lag's precision.
constexpr auto version_poll = 10ms;

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Counts in orders.db through a read-only connection of the run's own; nothing before the
// logger has made the table.
class OrdersCount {
 public:
  explicit OrdersCount(std::filesystem::path path) : m_path(std::move(path)) {}
  OrdersCount(const OrdersCount&) = delete;
  OrdersCount& operator=(const OrdersCount&) = delete;
  ~OrdersCount() { sqlite3_close_v2(m_database); }

  // The rows the table holds: one for each order version logged.
  std::optional<std::int64_t> rows() { return number("SELECT count(*) FROM orders"); }
  // Every row the log has written, a row written again over the same order version
  // included: the ids handed out so far.
  std::optional<std::int64_t> rows_written() {
    return number("SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'orders'), 0)");
  }
  // The (order id, version) pairs the table holds.
  std::optional<std::int64_t> distinct_versions() {
    return number("SELECT count(*) FROM (SELECT DISTINCT order_id, version FROM orders)");
  }
  // Of the inserts an OutsideConnection counted: the pairs inserted more than once, and of
  // those the pairs whose content differed between the inserts.
  std::optional<std::int64_t> versions_inserted_again() {
    return number(
        "SELECT count(*) FROM (SELECT 1 FROM bench_inserts GROUP BY order_id, version HAVING count(*) > 1)");
  }
  std::optional<std::int64_t> versions_inserted_with_other_content() {
    return number(
        "SELECT count(*) FROM (SELECT 1 FROM bench_inserts GROUP BY order_id, version "
        "HAVING count(DISTINCT raw_json) > 1)");
  }

 private:
  std::optional<std::int64_t> number(const char* query) {
    if (m_database == nullptr) {
      if (!std::filesystem::exists(m_path)) return std::nullopt;
      if (sqlite3_open_v2(m_path.c_str(), &m_database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(std::exchange(m_database, nullptr));
        return std::nullopt;
      }
      sqlite3_busy_timeout(m_database, 1'000);
    }
    sqlite3_stmt* statement = nullptr;
    std::optional<std::int64_t> count;
    if (sqlite3_prepare_v2(m_database, query, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return count;
  }

  std::filesystem::path m_path;
  sqlite3* m_database = nullptr;
};

// Another program's connection to orders.db: from its start it counts every insert into the
// log in a table beside it (by a trigger, as another program may add one), and it holds the
// file locked while asked to.
class OutsideConnection {
 public:
  explicit OutsideConnection(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    sqlite3_busy_timeout(m_database, 5'000);
    m_ready = execute(
        "CREATE TABLE IF NOT EXISTS bench_inserts (order_id TEXT, version INTEGER, raw_json TEXT);"
        "CREATE TRIGGER IF NOT EXISTS bench_count_inserts AFTER INSERT ON orders BEGIN "
        "INSERT INTO bench_inserts VALUES (NEW.order_id, NEW.version, NEW.raw_json); END");
  }
  OutsideConnection(const OutsideConnection&) = delete;
  OutsideConnection& operator=(const OutsideConnection&) = delete;
  ~OutsideConnection() { sqlite3_close_v2(m_database); }

  bool ready() const { return m_ready; }
  bool lock() { return execute("BEGIN EXCLUSIVE"); }
  bool unlock() { return execute("COMMIT"); }

 private:
  bool execute(const char* sql) { return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  sqlite3* m_database = nullptr;
  bool m_ready = false;
};

// How many order loggers the program has started so far, by their first lines.
std::size_t loggers_started(e2e::TradingSession& session) {
  const std::string written = session.program().standard_error();
  std::size_t count = 0;
  for (auto at = written.find("[order-logger] started"); at != std::string::npos;
       at = written.find("[order-logger] started", at + 1)) {
    ++count;
  }
  return count;
}

// Disconnects the program ("d") and connects it again ("c"): true once the platform has seen
// a new login and the program has started the new connection's order logger, which it does
// when the connect is through (the versions the market makes before then reach the program
// only as the last state of each order). A press the page is not ready for does nothing, so
// the pair is pressed until the login comes.
bool reconnect(e2e::TradingSession& session) {
  const std::size_t logins = session.requests_to("/api/auth/login").size();
  const std::size_t loggers = loggers_started(session);
  return session.press_until("d c", [&] { return session.requests_to("/api/auth/login").size() > logins; }) &&
         e2e::eventually([&] { return loggers_started(session) > loggers; }, 60s);
}

// The program's own lines about the order log.
void print_order_log_lines(const std::string& standard_error) {
  std::printf("\nthe program's order-log lines:\n");
  std::size_t start = 0;
  while (start < standard_error.size()) {
    const std::size_t end = std::min(standard_error.find('\n', start), standard_error.size());
    const std::string line = standard_error.substr(start, end - start);
    if (line.starts_with("[order-logger]")) std::printf("  %s\n", line.c_str());
    start = end + 1;
  }
}

// When the market's count of pushed order versions first reached each value it was seen at.
class VersionTimeline {
 public:
  void record(std::int64_t versions, Clock::time_point at) {
    if (m_points.empty() || versions > m_points.back().versions) m_points.push_back({versions, at});
  }
  std::int64_t latest() const { return m_points.empty() ? 0 : m_points.back().versions; }

  // How long before `now` the first version missing from a log of `rows` rows was pushed;
  // zero when none is missing.
  double lag_seconds(std::int64_t rows, Clock::time_point now) const {
    const auto missing = std::ranges::find_if(m_points, [&](const Point& point) { return point.versions > rows; });
    return missing == m_points.end() ? 0.0 : seconds_between(missing->at, now);
  }

 private:
  struct Point {
    std::int64_t versions;
    Clock::time_point at;
  };
  std::vector<Point> m_points;
};

struct Sample {
  double at_seconds;
  double resident_mb;
  // WebKit's processes below the program.
  double page_mb;
  std::int64_t versions;
  std::int64_t rows;
  double lag_seconds;
  // Rows written since the sample before: what the program queued to the log in that
  // second, once the log keeps up.
  std::int64_t rows_written;
};

void print_summary(const std::vector<Sample>& samples, std::int64_t versions_at_start, const OrderLogLoad& load,
                   int orders_placed, std::optional<double> catch_up_seconds) {
  std::printf("%d orders on the account at the start, %d placed and filled, one every %lld s; a tick every %lld ms\n\n",
              load.earlier_orders, orders_placed, static_cast<long long>(load.order_interval.count()),
              static_cast<long long>(load.tick.count()));
  std::printf("%8s %12s %12s %12s %12s %10s %14s\n", "time (s)", "memory (MB)", "WebKit (MB)", "versions",
              "rows logged", "lag (s)", "rows written/s");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i % 30 != 0 && i + 1 != samples.size()) continue;
    const Sample& s = samples[i];
    std::printf("%8.0f %12.1f %12.1f %12lld %12lld %10.2f %14lld\n", s.at_seconds, s.resident_mb, s.page_mb,
                static_cast<long long>(s.versions), static_cast<long long>(s.rows), s.lag_seconds,
                static_cast<long long>(s.rows_written));
  }
  std::vector<double> lags;
  std::vector<double> written;
  std::int64_t rows_written = 0;
  double most_memory = 0.0;
  for (const Sample& s : samples) {
    lags.push_back(s.lag_seconds);
    written.push_back(static_cast<double>(s.rows_written));
    rows_written += s.rows_written;
    most_memory = std::max(most_memory, s.resident_mb);
  }
  const auto lag = spread_of(lags);
  const auto per_second = spread_of(written);
  // The market pushes the whole list once for each new version.
  const std::int64_t new_versions = samples.back().versions - versions_at_start;
  std::printf(
      "\nrows written per second: median %.0f, p99 %.0f, max %.0f; %lld rows for %lld new versions (%.2f a push)",
      per_second.median, per_second.p99, per_second.max, static_cast<long long>(rows_written),
      static_cast<long long>(new_versions),
      new_versions > 0 ? static_cast<double>(rows_written) / static_cast<double>(new_versions) : 0.0);
  const Sample& middle = samples[samples.size() / 2];
  const Sample& last = samples.back();
  std::printf("\nlag of the log behind the pushes (s): median %.2f, p99 %.2f, max %.2f\n", lag.median, lag.p99,
              lag.max);
  // One sample has no second half to grow in.
  const double half_minutes = std::max(last.at_seconds - middle.at_seconds, 1.0) / 60.0;
  std::printf("memory (MB): first %.1f, middle %.1f, last %.1f, most %.1f; second half %+.2f MB/min\n",
              samples.front().resident_mb, middle.resident_mb, last.resident_mb, most_memory,
              (last.resident_mb - middle.resident_mb) / half_minutes);
  std::vector<std::pair<double, double>> program_after_a_minute;
  std::vector<std::pair<double, double>> webkit_after_a_minute;
  for (const Sample& s : samples) {
    if (s.at_seconds < 60.0) continue;
    program_after_a_minute.emplace_back(s.at_seconds, s.resident_mb);
    webkit_after_a_minute.emplace_back(s.at_seconds, s.page_mb);
  }
  std::printf("memory after the first minute (least squares): program %+.2f MB/min, WebKit %+.2f MB/min "
              "(WebKit first %.1f, last %.1f MB)\n",
              mb_per_minute(program_after_a_minute), mb_per_minute(webkit_after_a_minute), samples.front().page_mb,
              last.page_mb);
  if (catch_up_seconds) {
    std::printf("after the last order, the log held every pushed version within %.2f s\n", *catch_up_seconds);
  } else {
    std::printf("after the last order, the log did not catch up within 60 s\n");
  }
}

}  // namespace

int run_order_log_load(const OrderLogLoad& load) {
  const auto& [duration, earlier_orders, tick, order_interval, outage_at] = load;
  e2e::TradingSession session(order_path_market(tick, static_cast<std::size_t>(earlier_orders)));
  const auto fail = [](const std::string& why) {
    std::fprintf(stderr, "bench_order_path (load): %s\n", why.c_str());
    return 1;
  };
  if (auto started = start_trading(session); !started) return fail(started.error());
  auto broker = direct_broker(session);
  if (!broker) return fail("no direct broker: " + broker.error());

  OrdersCount log(session.config_folder() / "orders.db");
  VersionTimeline timeline;
  const auto caught_up = [&] {
    timeline.record(session.market().order_versions(), Clock::now());
    const auto rows = log.rows();
    return rows && *rows >= timeline.latest();
  };
  // The first whole list logged: from here on the log has only to keep up.
  if (!e2e::eventually(caught_up, 120s)) return fail("the log did not take the first order list within 120 s");
  std::optional<OutsideConnection> outside;
  if (outage_at) {
    outside.emplace(session.config_folder() / "orders.db");
    if (!outside->ready()) return fail("no connection of the run's own to orders.db");
  }
  int orders_at_reconnect = 0;

  std::vector<Sample> samples;
  std::int64_t written_before = log.rows_written().value_or(0);
  const std::int64_t versions_at_start = timeline.latest();
  int orders_placed = 0;
  const auto start = Clock::now();
  auto next_order = start;
  auto next_sample = start + sample_interval;
  enum class Outage { before, locked, reconnected, over } outage = outage_at ? Outage::before : Outage::over;
  const auto wall_time = [] {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", std::gmtime(&now));
    return std::string(text);
  };
  for (auto now = start; now - start < duration; now = Clock::now()) {
    if (outage == Outage::before && now - start >= *outage_at) {
      if (!outside->lock()) return fail("orders.db could not be locked");
      std::printf("%s UTC, %.1f s: orders.db locked\n", wall_time().c_str(), seconds_between(start, Clock::now()));
      outage = Outage::locked;
    } else if (outage == Outage::locked && now - start >= *outage_at + reconnect_into_outage) {
      // The direct broker's first order, which warmed its connection, is one of them.
      orders_at_reconnect = earlier_orders + 1 + orders_placed;
      if (!reconnect(session)) return fail("the program did not connect again:\n" + session.failure());
      std::printf("%s UTC, %.1f s: disconnected and connected again\n", wall_time().c_str(),
                  seconds_between(start, Clock::now()));
      // The orders missed while the program was away are not placed late.
      next_order = Clock::now();
      outage = Outage::reconnected;
    } else if (outage == Outage::reconnected && now - start >= *outage_at + outage_length) {
      if (!outside->unlock()) return fail("orders.db could not be unlocked");
      std::printf("%s UTC, %.1f s: orders.db released\n", wall_time().c_str(), seconds_between(start, Clock::now()));
      outage = Outage::over;
    }
    if (now >= next_order) {
      if (!place_market_buy(*broker)) return fail("order " + std::to_string(orders_placed) + " failed");
      ++orders_placed;
      next_order += order_interval;
    }
    timeline.record(session.market().order_versions(), Clock::now());
    if (now >= next_sample) {
      const std::int64_t rows = log.rows().value_or(0);
      const auto counted_at = Clock::now();
      const std::int64_t written = log.rows_written().value_or(written_before);
      const auto program = session.program().pid();
      samples.push_back({seconds_between(start, counted_at), resident_mb(program),
                         use_of_processes_below(program).resident_mb, timeline.latest(), rows,
                         timeline.lag_seconds(rows, counted_at), written - std::exchange(written_before, written)});
      next_sample += sample_interval;
    }
    std::this_thread::sleep_for(version_poll);
  }
  // The last fill is pushed a fill delay after the last order.
  const auto last_order_at = Clock::now();
  std::this_thread::sleep_for(fill_delay);
  std::optional<double> catch_up;
  if (e2e::eventually(caught_up, 60s)) catch_up = seconds_between(last_order_at, Clock::now());
  if (samples.empty()) return fail("the run was shorter than one sample");
  print_summary(samples, versions_at_start, load, orders_placed, catch_up);
  if (outage_at) {
    if (outage != Outage::over) return fail("the run ended before the outage did");
    const std::int64_t made = session.market().order_versions();
    const std::int64_t rows = log.rows().value_or(-1);
    const std::int64_t distinct = log.distinct_versions().value_or(-1);
    const std::int64_t inserts = log.rows_written().value_or(-1);
    std::printf(
        "\noutage: versions made %lld, rows %lld, distinct (order id, version) %lld, missing %lld; "
        "ids handed out %lld (%lld more than rows); versions inserted more than once %lld, with other content "
        "%lld; orders in the second connection's snapshot %d\n",
        static_cast<long long>(made), static_cast<long long>(rows), static_cast<long long>(distinct),
        static_cast<long long>(made - distinct), static_cast<long long>(inserts),
        static_cast<long long>(inserts - rows), static_cast<long long>(log.versions_inserted_again().value_or(-1)),
        static_cast<long long>(log.versions_inserted_with_other_content().value_or(-1)), orders_at_reconnect);
    print_order_log_lines(session.program().standard_error());
  }
  return 0;
}

}  // namespace kestrune::bench
