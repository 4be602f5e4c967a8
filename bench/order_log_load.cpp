#include "order_log_load.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "order_path_session.h"
#include "polling.h"
#include "spread.h"

namespace kestrune::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto order_interval = 1s;
constexpr auto sample_interval = 1s;
// How often the market's count of pushed versions is read, which bounds the lag's precision.
constexpr auto version_poll = 10ms;

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The resident memory of process `pid` in MB, from /proc.
double resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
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
  std::int64_t versions;
  std::int64_t rows;
  double lag_seconds;
  // Rows written since the sample before: what the program queued to the log in that
  // second, once the log keeps up.
  std::int64_t rows_written;
};

void print_summary(const std::vector<Sample>& samples, std::int64_t versions_at_start, int earlier_orders,
                   int orders_placed, std::optional<double> catch_up_seconds) {
  std::printf("%d orders on the account at the start, %d placed and filled, one a second\n\n", earlier_orders,
              orders_placed);
  std::printf("%8s %12s %12s %12s %10s %14s\n", "time (s)", "memory (MB)", "versions", "rows logged", "lag (s)",
              "rows written/s");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i % 30 != 0 && i + 1 != samples.size()) continue;
    const Sample& s = samples[i];
    std::printf("%8.0f %12.1f %12lld %12lld %10.2f %14lld\n", s.at_seconds, s.resident_mb,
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
  if (catch_up_seconds) {
    std::printf("after the last order, the log held every pushed version within %.2f s\n", *catch_up_seconds);
  } else {
    std::printf("after the last order, the log did not catch up within 60 s\n");
  }
}

}  // namespace

int run_order_log_load(std::chrono::seconds duration, int earlier_orders) {
  e2e::TradingSession session(order_path_market(100ms, static_cast<std::size_t>(earlier_orders)));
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

  std::vector<Sample> samples;
  std::int64_t written_before = log.rows_written().value_or(0);
  const std::int64_t versions_at_start = timeline.latest();
  int orders_placed = 0;
  const auto start = Clock::now();
  auto next_order = start;
  auto next_sample = start + sample_interval;
  for (auto now = start; now - start < duration; now = Clock::now()) {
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
      samples.push_back({seconds_between(start, counted_at), resident_mb(session.program().pid()), timeline.latest(),
                         rows, timeline.lag_seconds(rows, counted_at),
                         written - std::exchange(written_before, written)});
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
  print_summary(samples, versions_at_start, earlier_orders, orders_placed, catch_up);
  return 0;
}

}  // namespace kestrune::bench
