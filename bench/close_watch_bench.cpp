// A close sized at the end of a long session: simulated hours (the argument) of one position
// bought and sold 100 at a time every second, each fill its own order, polled every ten
// seconds with each reply 200 ms after its request. Reports what the position keeps one by
// one; one hour is the anchor for eight and twenty-four.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "closing/close_watch.h"

namespace {

using namespace std::chrono_literals;
using kestrune::closing::CloseKey;
using kestrune::closing::CloseWatch;
using kestrune::closing::PositionHistory;
using TimePoint = std::chrono::steady_clock::time_point;

kestrune::model::Position apple(double quantity) {
  kestrune::model::Position position;
  position.symbol = "AAPL";
  position.quantity = quantity;
  return position;
}

kestrune::model::Order filled(int id, double change) {
  kestrune::model::Order order;
  order.order_id = std::to_string(id);
  order.instrument = "AAPL";
  order.side = change > 0 ? "BUY" : "SELL";
  order.quantity = 100;
  order.filled_quantity = 100;
  order.status = "FILLED";
  return order;
}

// Runs the session; `fill` and `poll` take each fill and each poll's (position, asked, arrived).
template <class Fill, class Poll>
void run_session(std::int64_t hours, const Fill& fill, const Poll& poll) {
  double held = 100;
  for (int second = 1; second <= hours * 3600; ++second) {
    const TimePoint at = TimePoint() + std::chrono::seconds(second);
    const double change = second % 2 == 1 ? -100 : 100;
    held += change;
    fill(second, change, at);
    if (second % 10 == 0) poll(held, at + 100ms, at + 300ms);
  }
}

void BM_CloseAfterHoursOfFills(benchmark::State& state) {
  auto now = std::make_shared<TimePoint>();
  CloseWatch watch({.clock = [now] { return *now; }, .report_timings = {}});
  watch.positions_reported("A1", {apple(100)});
  double last_held = 100;
  run_session(
      state.range(0),
      [&](int second, double change, TimePoint at) {
        *now = at;
        watch.orders_reported("A1", {filled(second, change)});
      },
      [&](double held, TimePoint asked, TimePoint arrived) {
        *now = arrived;
        watch.positions_reported("A1", {apple(held)}, asked);
        last_held = held;
      });
  *now += 1s;
  const CloseKey key{.account_id = "A1", .symbol = "AAPL"};
  for (auto _ : state) benchmark::DoNotOptimize(watch.held_back(key, last_held, 15s));
}
BENCHMARK(BM_CloseAfterHoursOfFills)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_PositionReadingAfterHoursOfFills(benchmark::State& state) {
  const kestrune::closing::ReportTimings timings;
  PositionHistory history(100);
  TimePoint last;
  run_session(
      state.range(0), [&](int, double change, TimePoint at) { history.fill(change, at); },
      [&](double held, TimePoint asked, TimePoint arrived) {
        history.report(held, arrived, asked);
        history.settle(arrived, timings);
        last = arrived;
      });
  for (auto _ : state) benchmark::DoNotOptimize(history.unshown_fill(true, last + 1s, timings));
  state.counters["kept_fills"] = static_cast<double>(history.kept_fills());
  state.counters["kept_reports"] = static_cast<double>(history.kept_reports());
  state.counters["kept_totals"] = static_cast<double>(history.kept_totals());
}
BENCHMARK(BM_PositionReadingAfterHoursOfFills)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
