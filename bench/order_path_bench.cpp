// The order path end to end: the real program against the fake dxTrade platform (its demo
// market) over TLS on 127.0.0.1, as the end-to-end tests start it, and a trading hotkey
// pressed in its window through the X server's test extension (xdotool gives the window
// the focus first; its own start-up would swamp the figure); timed from the press to the
// order's body having arrived at the platform. The floor is the platform's own round trip:
// the same kind of order sent straight to it by a dxTrade broker in this process.
//
// Two phases, each with a program and platform of its own: the page idle (no quotes between
// orders) and quotes ticking every 100 ms. Every order fills, and the market pushes the
// whole account with each order and each fill, so after each press and each direct order
// the run waits longer than the fill delay: the next one is timed on a quiet program, not
// behind the pushes of the last. Arrivals are awaited on the platform's request counter.
//
// With --load-seconds it runs the order log under load instead (order_log_load.h). Run it by
// hand on an X server with a keyring:
//
//   scripts/with-xvfb.sh scripts/with-keyring.sh build-rel/bench/bench_order_path [--presses 50]
//   scripts/with-xvfb.sh scripts/with-keyring.sh build-rel/bench/bench_order_path --load-seconds 300 [--orders 1000]
//       [--tick-ms 100] [--order-every 1] [--outage-at 20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "order_log_load.h"
#include "order_path_session.h"
#include "polling.h"
#include "spread.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace kestrune;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto arrival_limit = 10s;
// Longer than the fill delay, so an order's fill and its pushes are over.
constexpr auto settle_gap = bench::fill_delay + 200ms;

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Phase {
  const char* name;
  std::chrono::milliseconds tick;
};

class OrderPathRun {
 public:
  OrderPathRun(int presses, Display* display, const Phase& phase)
      : m_presses(presses), m_display(display), m_phase(phase), m_session(bench::order_path_market(phase.tick)) {}

  int run() {
    if (auto started = bench::start_trading(m_session); !started) return fail(started.error());
    // Until the page holds a quote a press sends nothing, so the first order is pressed for
    // until it goes out.
    if (!e2e::eventually([&] { return press_to_arrival(1500ms).has_value(); }, 30s)) {
      return fail("no hotkey order reached the platform:\n" + m_session.failure());
    }
    auto broker = bench::direct_broker(m_session);
    if (!broker) return fail("no direct broker: " + broker.error());
    std::this_thread::sleep_for(settle_gap);

    std::vector<double> hotkey_pre_check;
    std::vector<double> hotkey;
    std::vector<double> direct_arrival;
    std::vector<double> direct_round_trip;
    // Interleaved, so each figure and its floor meet the same load.
    for (int i = 0; i < m_presses; ++i) {
      const auto arrival = press_to_arrival(arrival_limit);
      if (!arrival) return fail("press " + std::to_string(i) + " sent no order:\n" + m_session.failure());
      hotkey_pre_check.push_back(arrival->first);
      hotkey.push_back(arrival->second);
      std::this_thread::sleep_for(settle_gap);
      const auto direct = direct_order(*broker);
      if (!direct) return fail("the direct order failed");
      direct_arrival.push_back(direct->first);
      direct_round_trip.push_back(direct->second);
      std::this_thread::sleep_for(settle_gap);
    }
    print_table(hotkey_pre_check, hotkey, direct_arrival, direct_round_trip);
    return 0;
  }

 private:
  int fail(const std::string& why) {
    std::fprintf(stderr, "bench_order_path (%s): %s\n", m_phase.name, why.c_str());
    return 1;
  }

  // Milliseconds from `start` until request number `count` to `path` has arrived; nothing
  // after `limit`.
  std::optional<double> wait_for(std::string_view path, std::size_t count, Clock::time_point start,
                                 std::chrono::milliseconds limit) {
    if (!m_session.fake().wait_for_requests(path, count, start + limit)) return std::nullopt;
    return milliseconds_between(start, Clock::now());
  }

  // F2 down and up, as a keyboard sends them to the focused window; (ms until the
  // pre-check's body arrived, ms until the order's).
  std::optional<std::pair<double, double>> press_to_arrival(std::chrono::milliseconds limit) {
    const std::size_t checks_before = m_session.fake().request_count(bench::pre_check_path);
    const std::size_t orders_before = m_session.fake().request_count(bench::order_path);
    const KeyCode f2 = XKeysymToKeycode(m_display, XK_F2);
    const auto start = Clock::now();
    XTestFakeKeyEvent(m_display, f2, True, 0);
    XTestFakeKeyEvent(m_display, f2, False, 0);
    XFlush(m_display);
    const auto pre_check = wait_for(bench::pre_check_path, checks_before + 1, start, limit);
    const auto order = wait_for(bench::order_path, orders_before + 1, start, limit);
    if (!pre_check || !order) return std::nullopt;
    return std::pair{*pre_check, *order};
  }

  // (ms until the body arrived, ms until the reply came back).
  std::optional<std::pair<double, double>> direct_order(dxtrade::DxTradeBroker& broker) {
    const std::size_t before = m_session.fake().request_count(bench::order_path);
    const auto start = Clock::now();
    std::optional<double> round_trip;
    std::jthread order([&] {
      if (bench::place_market_buy(broker)) round_trip = milliseconds_between(start, Clock::now());
    });
    const auto arrival = wait_for(bench::order_path, before + 1, start, arrival_limit);
    order.join();
    if (!arrival || !round_trip) return std::nullopt;
    return std::pair{*arrival, *round_trip};
  }

  void print_table(const std::vector<double>& hotkey_pre_check, const std::vector<double>& hotkey,
                   const std::vector<double>& direct_arrival, const std::vector<double>& direct_round_trip) const {
    const auto floor = bench::spread_of(direct_round_trip);
    std::printf("%s: %d presses, interleaved with as many direct orders\n\n", m_phase.name, m_presses);
    std::printf("%-44s %10s %10s %10s %14s\n", "figure (ms)", "median", "p99", "max", "median / floor");
    const auto row = [&](const char* name, const std::vector<double>& values) {
      const auto spread = bench::spread_of(values);
      std::printf("%-44s %10.2f %10.2f %10.2f %14.2f\n", name, spread.median, spread.p99, spread.max,
                  spread.median / floor.median);
    };
    row("hotkey press to pre-check body at the platform", hotkey_pre_check);
    row("hotkey press to order body at the platform", hotkey);
    row("direct order to body at the platform", direct_arrival);
    row("direct order round trip (floor)", direct_round_trip);
    std::printf("\n");
  }

  const int m_presses;
  Display* m_display;
  const Phase m_phase;
  e2e::TradingSession m_session;
};

// A positive whole number, or nothing.
std::optional<int> count_argument(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 1'000'000) return std::nullopt;
  return static_cast<int>(value);
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--presses N] | --load-seconds S [--orders N] [--tick-ms MS] [--order-every S] "
               "[--outage-at S]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int presses = 50;
  std::optional<int> load_seconds;
  bench::OrderLogLoad load{};
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    const auto value = i + 1 < argc ? count_argument(argv[i + 1]) : std::nullopt;
    if (!value) return usage(argv[0]);
    if (option == "--presses") {
      presses = *value;
    } else if (option == "--load-seconds") {
      load_seconds = *value;
    } else if (option == "--orders") {
      load.earlier_orders = *value;
    } else if (option == "--tick-ms") {
      load.tick = std::chrono::milliseconds(*value);
    } else if (option == "--order-every") {
      load.order_interval = std::chrono::seconds(*value);
    } else if (option == "--outage-at") {
      load.outage_at = std::chrono::seconds(*value);
    } else {
      return usage(argv[0]);
    }
  }
  if (load_seconds) {
    load.duration = std::chrono::seconds(*load_seconds);
    return bench::run_order_log_load(load);
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bench_order_path: no X display; run it under scripts/with-xvfb.sh\n");
    return 1;
  }
  int status = 0;
  // A tick far longer than the run: the page gets the one quote of the subscription and then
  // only what the orders push.
  for (const Phase& phase : {Phase{"page idle", 24h}, Phase{"quotes every 100 ms", 100ms}}) {
    status = OrderPathRun(presses, display, phase).run();
    if (status != 0) break;
  }
  XCloseDisplay(display);
  return status;
}
