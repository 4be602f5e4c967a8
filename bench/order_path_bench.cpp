// The order path end to end: the real program against the fake dxTrade platform (its demo
// market) over TLS on 127.0.0.1, as the end-to-end tests start it, and a trading hotkey
// pressed in its window through the X server's test extension (xdotool gives the window
// the focus first; its own start-up would swamp the figure); timed from the press to the
// order's body having arrived at the platform. The floor is the platform's own round trip:
// the same order sent straight to it by a dxTrade broker in this process. Run it by hand on
// an X server with a keyring:
//
//   scripts/with-xvfb.sh scripts/with-keyring.sh build-rel/bench/bench_order_path [--presses 50]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dxtrade/dxtrade_broker.h"
#include "polling.h"
#include "spread.h"
#include "trading_session.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace kestrune;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view order_path = "/api/orders/single";
constexpr std::string_view pre_check_path = "/api/prospectiveMetrics/orders/single";
constexpr std::string_view symbol = "GME";
constexpr auto arrival_limit = 10s;

// F2 buys one share at the bid plus 5.00, so the order fills and the table moves as it would.
constexpr std::string_view hotkey_config = R"([[hotkeys]]
key = "F2"
action = "limit_buy"
quantity = 1.0
price_offset = 5.0
)";

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class OrderPathRun {
 public:
  explicit OrderPathRun(int presses) : m_presses(presses) {}
  ~OrderPathRun() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  OrderPathRun(const OrderPathRun&) = delete;
  OrderPathRun& operator=(const OrderPathRun&) = delete;

  int run() {
    if (m_display == nullptr) return fail("no X display; run it under scripts/with-xvfb.sh");
    m_session.write_config(m_session.config_with_login(hotkey_config));
    if (!m_session.start_program() || !m_session.wait_until_page_listens() || !m_session.connect() ||
        !m_session.enter_symbol("b", std::string(symbol))) {
      return fail("the program did not get ready:\n" + m_session.failure());
    }
    // Out of the symbol field: hotkeys act only outside form fields; the window keeps the
    // focus from here on. Until the page holds a quote a press sends nothing, so the first
    // order is pressed for until it goes out.
    m_session.window().press("Tab");
    if (!e2e::eventually([&] { return press_to_arrival(1500ms).has_value(); }, 30s)) {
      return fail("no hotkey order reached the platform:\n" + m_session.failure());
    }

    std::vector<double> hotkey_pre_check;
    std::vector<double> hotkey;
    std::vector<double> direct_arrival;
    std::vector<double> direct_round_trip;
    auto broker = direct_broker();
    if (!broker) return fail("no direct broker: " + broker.error());
    // Interleaved, so each figure and its floor meet the same load.
    for (int i = 0; i < m_presses; ++i) {
      const auto arrival = press_to_arrival(arrival_limit);
      if (!arrival) return fail("press " + std::to_string(i) + " sent no order:\n" + m_session.failure());
      hotkey_pre_check.push_back(arrival->first);
      hotkey.push_back(arrival->second);
      const auto direct = direct_order(*broker);
      if (!direct) return fail("the direct order failed");
      direct_arrival.push_back(direct->first);
      direct_round_trip.push_back(direct->second);
    }
    print_table(hotkey_pre_check, hotkey, direct_arrival, direct_round_trip);
    return 0;
  }

 private:
  int fail(const std::string& why) {
    std::fprintf(stderr, "bench_order_path: %s\n", why.c_str());
    return 1;
  }

  std::size_t arrived(std::string_view path) { return m_session.requests_to(path).size(); }

  // Milliseconds from `start` until one more request to `path` has arrived than `before`;
  // nothing after `limit`.
  std::optional<double> wait_for(std::string_view path, std::size_t before, Clock::time_point start,
                                 std::chrono::milliseconds limit) {
    while (arrived(path) <= before) {
      if (Clock::now() - start > limit) return std::nullopt;
      std::this_thread::sleep_for(100us);
    }
    return milliseconds_between(start, Clock::now());
  }

  // F2 down and up, as a keyboard sends them to the focused window; (ms until the
  // pre-check's body arrived, ms until the order's).
  std::optional<std::pair<double, double>> press_to_arrival(std::chrono::milliseconds limit) {
    const std::size_t checks_before = arrived(pre_check_path);
    const std::size_t orders_before = arrived(order_path);
    const KeyCode f2 = XKeysymToKeycode(m_display, XK_F2);
    const auto start = Clock::now();
    XTestFakeKeyEvent(m_display, f2, True, 0);
    XTestFakeKeyEvent(m_display, f2, False, 0);
    XFlush(m_display);
    const auto pre_check = wait_for(pre_check_path, checks_before, start, limit);
    const auto order = wait_for(order_path, orders_before, start, limit);
    if (!pre_check || !order) return std::nullopt;
    return std::pair{*pre_check, *order};
  }

  std::expected<dxtrade::DxTradeBroker, std::string> direct_broker() {
    dxtrade::HttpAgentSettings settings;
    settings.ca_file = m_session.ca_file();
    auto agent = dxtrade::HttpAgent::create(std::move(settings));
    if (!agent) return std::unexpected(agent.error().text());
    dxtrade::DxTradeSession session{m_session.fake().base_url(), "tok", "track", std::move(*agent),
                                    std::make_shared<dxtrade::CookieJar>(dxtrade::CookieMap{{"JSESSIONID", "s1"}})};
    dxtrade::DxTradeBroker broker(std::move(session), std::nullopt, std::make_shared<dxtrade::AccountIdSlot>("ACC-1"));
    // The first order opens the connection; the figures are of a warm one, as the program's.
    if (!place(broker)) return std::unexpected(std::string("the first direct order failed"));
    return broker;
  }

  static bool place(dxtrade::DxTradeBroker& broker) {
    return broker
        .place_order(std::string(symbol), "BUY", "LIMIT", 1, 10.0, std::nullopt, "DAY", std::nullopt, std::nullopt)
        .has_value();
  }

  // (ms until the body arrived, ms until the reply came back).
  std::optional<std::pair<double, double>> direct_order(dxtrade::DxTradeBroker& broker) {
    const std::size_t before = arrived(order_path);
    const auto start = Clock::now();
    std::optional<double> round_trip;
    std::jthread order([&] {
      if (place(broker)) round_trip = milliseconds_between(start, Clock::now());
    });
    const auto arrival = wait_for(order_path, before, start, arrival_limit);
    order.join();
    if (!arrival || !round_trip) return std::nullopt;
    return std::pair{*arrival, *round_trip};
  }

  void print_table(const std::vector<double>& hotkey_pre_check, const std::vector<double>& hotkey,
                   const std::vector<double>& direct_arrival, const std::vector<double>& direct_round_trip) const {
    const auto floor = bench::spread_of(direct_round_trip);
    std::printf("%d presses, interleaved with as many direct orders\n\n", m_presses);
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
  }

  const int m_presses;
  Display* m_display = XOpenDisplay(nullptr);
  e2e::TradingSession m_session;
};

}  // namespace

int main(int argc, char** argv) {
  int presses = 50;
  if (argc == 3 && std::string(argv[1]) == "--presses" && std::atoi(argv[2]) > 0) {
    presses = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--presses N]\n", argv[0]);
    return 2;
  }
  return OrderPathRun(presses).run();
}
