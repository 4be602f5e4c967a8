// The page under load in the real window: the real page in a WebKitGTK window, the real
// dispatcher and event forwarder behind it, a FakeBroker at the connect seam holding 500
// session orders and 100 positions. Quotes of one symbol enter the forwarder at a steady
// rate, each stamped with the wall clock; the page's probe (page_load_probe.js) logs when
// each "state-update" has been handled and how long each frame took, and each second the
// run reads the memory of this process and of WebKit's. The anchor is the same page with
// quotes paused (one quote a second, to time a lone update). Run it by hand on an X server:
//
//   scripts/with-xvfb.sh build-rel/bench/bench_page_load [--seconds 60] [--rate 50] [--orders 500] [--positions 100]
//                                                      [--order-every-ms 0] [--key-every-ms 0]
//
// Fewer orders or positions show how the figures follow the size of the state. With
// --order-every-ms the load also pushes the whole order list with one new order that often,
// as dxTrade does, and times each new order from entering the forwarder to the page having
// handled a state holding it; with --key-every-ms it presses Shift (X test extension) that
// often and times each press to the page's keydown listener.
//
// With --order-states N the quotes make way for states of orders, one after the other once
// the page has drawn the one before: N states as dxTrade pushes them (the whole list with one
// order new or changed) and N as IBKR reports them (the one order alone). For each, the time
// from the shell's post to the page having handled it (the shell's own notion: the next entry
// of its queue runs) and to the page having drawn the frame after it.
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/event_payloads.h"
#include "app/setup_app.h"
#include "bench_orders.h"
#include "bench_state.h"
#include "commands/command_dispatcher.h"
#include "fake_broker/fake_broker.h"
#include "memory_credential_backend.h"
#include "page_load_page.h"
#include "process_use.h"
#include "runtime/runtime.h"
#include "scoped_env.h"
#include "shell/app_context.h"
#include "shell/gtk_shell.h"
#include "spread.h"
#include "startup/shell_adapter.h"

// Last: Xlib's macros (None, Bool, Status) must reach no header of ours.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace kestrune;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto drain_time = 3s;
constexpr auto time_limit_beyond_phases = 60s;
constexpr std::string_view quoted_symbol = "SYM0";

std::int64_t wall_micros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double cpu_seconds_of_this_process() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double cpu_seconds_of_page_processes() { return bench::use_of_processes_below(getpid()).cpu_seconds; }

struct Options {
  std::chrono::seconds duration{60};
  int rate = 50;
  std::size_t orders = 500;
  std::size_t positions = 100;
  std::chrono::milliseconds order_every{0};
  std::chrono::milliseconds key_every{0};
  int order_states = 0;
};

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--seconds" && value > 0) {
      options.duration = std::chrono::seconds(value);
    } else if (name == "--rate" && value > 0) {
      options.rate = value;
    } else if (name == "--orders" && value > 0 && value <= 5000) {
      options.orders = static_cast<std::size_t>(value);
    } else if (name == "--positions" && value > 0 && value <= 100) {
      options.positions = static_cast<std::size_t>(value);
    } else if (name == "--order-every-ms" && value >= 0) {
      options.order_every = std::chrono::milliseconds(value);
    } else if (name == "--key-every-ms" && value >= 0) {
      options.key_every = std::chrono::milliseconds(value);
    } else if (name == "--order-states" && value > 0) {
      options.order_states = value;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--seconds N] [--rate PER_SECOND] [--orders 1-5000] [--positions 1-100] "
                   "[--order-every-ms MS] [--key-every-ms MS] [--order-states N]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return options;
}

// One stretch of quotes at one rate, and what the process and the page spent meanwhile.
struct Phase {
  std::string name;
  int rate = 0;
  std::int64_t start_us = 0;
  std::int64_t end_us = 0;
  std::vector<std::int64_t> sent;
  // Wall clock (µs) of each new order entering the forwarder, and of each key press.
  std::vector<std::pair<std::string, std::int64_t>> orders_sent;
  std::vector<std::int64_t> keys_pressed;
  double native_cpu = 0;
  double page_cpu = 0;
  // (seconds into the phase, MB) each second: this process, and WebKit's processes.
  std::vector<std::pair<double, double>> native_memory;
  std::vector<std::pair<double, double>> page_memory;
};

struct Figures {
  bench::Spread latency;  // ms from entering the forwarder to the page having handled it
  std::size_t unapplied = 0;
  double early = 0;  // median latency of the first tenth
  double late = 0;   // and of the last tenth
  double late_over_early = 0;
  bench::Spread frames;  // ms between frames
  double frames_per_second = 0;
  double native_cpu_share = 0;
  double page_cpu_share = 0;
  // Memory at the phase's end and its growth after its first minute (MB, MB a minute).
  double native_mb = 0;
  double page_mb = 0;
  double native_growth = 0;
  double page_growth = 0;
  // ms from a new order entering the forwarder to the page having handled a state holding it.
  bench::Spread order_delay;
  double order_early = 0;
  double order_late = 0;
  std::size_t orders_never_shown = 0;
  // ms from a key press to the page's keydown listener.
  bench::Spread key_delay;
  std::size_t keys_never_seen = 0;
};

// One stretch of states of orders: for each, its stamp, when it was posted to the page and
// when the shell found it handled (µs, wall clock).
struct OrderPhase {
  std::string name;
  std::vector<std::int64_t> stamps;
  std::vector<std::int64_t> posted;
  std::vector<std::int64_t> handled;
};

// Samples after the first minute, when the page and the caches have settled.
std::vector<std::pair<double, double>> after_first_minute(const std::vector<std::pair<double, double>>& samples) {
  std::vector<std::pair<double, double>> later;
  for (const auto& sample : samples) {
    if (sample.first >= 60.0) later.push_back(sample);
  }
  return later;
}

class PageLoadRun {
 public:
  explicit PageLoadRun(Options options) : m_options(options) {
    m_config.broker.base_url = "https://broker.invalid";
    // The refresh after the connect fetches the same lists the state holds.
    const auto state = bench_state();
    m_broker->script().get_positions.always(state.positions);
    m_broker->script().get_orders.always(state.orders);
  }

  int run() {
    auto handler = [this](std::string command, std::string args_json, shell::Reply reply) {
      handle(std::move(command), std::move(args_json), std::move(reply));
    };
    auto setup = [this](shell::Shell& shell) {
      auto app = std::make_shared<startup::ShellAppHandle>(shell);
      m_gui = app::setup_app(*app, m_config);
      m_dispatcher.emplace(
          app::CommandContext{app, m_gui, m_runtime, m_credentials,
                              app::BrokerConnectors{.dxtrade = [this](const config::Config&) { return connect_fake(); },
                                                    .ibkr = [this](const config::Config&) { return connect_fake(); }},
                              app::AppSettings{.event_wait = 20ms}});
    };
    auto context = shell::build_app_context(bench::page_load_page());
    if (!context) return fail(context.error());
    auto shell = shell::create_gtk_shell(std::move(*context), handler, setup);
    if (!shell) return fail(shell.error());
    m_shell = std::move(*shell);
    const auto limit = 2 * m_options.duration + time_limit_beyond_phases + 2 * m_options.order_states * 30s;
    g_timeout_add_seconds(
        static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
          auto* self = static_cast<PageLoadRun*>(data);
          self->m_failure = "the run did not end in time";
          if (auto window = self->m_shell->window("main")) window->close();
          return G_SOURCE_REMOVE;
        },
        this);
    m_shell->run();
    if (m_gui) m_gui->stop_flag.with([](std::stop_source& stop) { stop.request_stop(); });
    if (m_feeder.joinable()) m_feeder.join();
    if (!m_failure.empty()) return fail(m_failure);
    if (m_options.order_states > 0) {
      print_order_table();
    } else {
      print_table();
    }
    return 0;
  }

 private:
  int fail(const std::string& why) {
    std::fprintf(stderr, "bench_page_load: %s\n", why.c_str());
    return 1;
  }

  // The large state, cut to the orders and positions asked for.
  state::AppState bench_state() const {
    state::AppState state = bench::large_state(static_cast<int>(m_options.orders));
    state.positions.resize(m_options.positions);
    return state;
  }

  broker::Result<state::ConnectResult> connect_fake() {
    state::AppState state = bench_state();
    state.connected = true;
    state.status = "Connected";
    return state::ConnectResult{std::move(state), m_broker, m_broker->stream_starter()};
  }

  void handle(std::string command, std::string args_json, shell::Reply reply) {
    if (command == "samples") {
      take_samples(nlohmann::json::parse(args_json));
      reply.resolve("null");
    } else if (command == "sizes") {
      reply.resolve(nlohmann::json{{"orders", m_options.orders}, {"positions", m_options.positions}}.dump());
    } else if (command == "ready") {
      reply.resolve("null");
      m_feeder = std::jthread([this] { feed(); });
    } else if (command == "failed") {
      m_failure = "the probe failed: " + args_json;
      reply.resolve("null");
      if (auto window = m_shell->window("main")) window->close();
    } else if (m_dispatcher) {
      m_dispatcher->dispatch(startup::invocation_from_page(std::move(command), std::move(args_json), std::move(reply)));
    }
  }

  void take_samples(const nlohmann::json& samples) {
    const std::scoped_lock lock(m_mutex);
    for (const auto& pair : samples.at("applied"))
      m_applied.emplace_back(pair[0].get<std::int64_t>(), pair[1].get<std::int64_t>());
    for (const auto& pair : samples.at("frames"))
      m_frames.emplace_back(pair[0].get<std::int64_t>(), pair[1].get<double>());
    for (const auto& pair : samples.at("orders"))
      m_order_rows.try_emplace(pair[0].get<std::string>(), pair[1].get<std::int64_t>());
    for (const auto& at : samples.at("keys")) m_keydowns.push_back(at.get<std::int64_t>());
    for (const auto& pair : samples.at("drawn")) m_drawn[pair[0].get<std::int64_t>()] = pair[1].get<std::int64_t>();
    for (const auto& pair : samples.at("handlers"))
      m_handler_micros[pair[0].get<std::int64_t>()] = pair[1].get<std::int64_t>();
    m_sampled.notify_all();
  }

  // Runs beside the window: the anchor, the load, time for the page to catch up, then closes.
  void feed() {
    auto sender = m_broker->take_event_sender(5s);
    if (!sender) {
      m_failure = "the event stream never started";
    } else if (m_options.order_states > 0) {
      std::vector<model::Order> orders = bench_state().orders;
      if (run_order_phase("dxTrade: whole list", orders, true)) run_order_phase("IBKR: one order", orders, false);
    } else {
      run_phase(*sender, "quotes paused", 1);
      run_phase(*sender, "quotes at " + std::to_string(m_options.rate) + "/s", m_options.rate);
      std::this_thread::sleep_for(drain_time);
    }
    if (auto window = m_shell->window("main")) window->close();
  }

  void run_phase(const broker::Sender<broker::BrokerEvent>& sender, std::string name, int rate) {
    Phase phase;
    phase.name = std::move(name);
    phase.rate = rate;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    const double native_before = cpu_seconds_of_this_process();
    const double page_before = cpu_seconds_of_page_processes();
    phase.start_us = wall_micros();
    const auto start = Clock::now();
    const auto end = start + m_options.duration;
    std::jthread memory_sampler([&phase, start](std::stop_token stop) {
      for (auto next = start; !stop.stop_requested(); next += std::chrono::seconds(1)) {
        std::this_thread::sleep_until(next);
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        phase.native_memory.emplace_back(at, bench::resident_mb(getpid()));
        phase.page_memory.emplace_back(at, bench::use_of_processes_below(getpid()).resident_mb);
      }
    });
    // The orders and the keys go with the load, not with the anchor.
    const bool loaded = rate == m_options.rate;
    Display* keyboard = loaded && m_options.key_every.count() > 0 ? XOpenDisplay(nullptr) : nullptr;
    if (keyboard != nullptr) {
      // No window manager: the focus follows the pointer, put over the window.
      XTestFakeMotionEvent(keyboard, -1, 300, 300, 0);
      XSetInputFocus(keyboard, PointerRoot, RevertToPointerRoot, CurrentTime);
      XFlush(keyboard);
    }
    auto next_order = start + m_options.order_every;
    auto next_key = start + m_options.key_every;
    std::int64_t n = 0;
    for (auto next = start; next < end; next += period, ++n) {
      std::this_thread::sleep_until(next);
      if (loaded && m_options.order_every.count() > 0 && Clock::now() >= next_order) {
        next_order += m_options.order_every;
        push_new_order(sender, phase);
      }
      if (keyboard != nullptr && Clock::now() >= next_key) {
        next_key += m_options.key_every;
        const KeyCode shift = XKeysymToKeycode(keyboard, XK_Shift_L);
        phase.keys_pressed.push_back(wall_micros());
        XTestFakeKeyEvent(keyboard, shift, True, 0);
        XTestFakeKeyEvent(keyboard, shift, False, 0);
        XFlush(keyboard);
      }
      const std::int64_t stamp = wall_micros();
      const double price = 150.0 + static_cast<double>(n % 100) / 100.0;
      sender.send(broker::event::PriceUpdate{
          model::PriceQuote{std::string(quoted_symbol), price, price + 0.02, price + 0.01, stamp, 1000000 + n}});
      phase.sent.push_back(stamp);
    }
    std::this_thread::sleep_until(end);
    if (keyboard != nullptr) XCloseDisplay(keyboard);
    memory_sampler.request_stop();
    memory_sampler.join();
    phase.end_us = wall_micros();
    phase.native_cpu = cpu_seconds_of_this_process() - native_before;
    phase.page_cpu = cpu_seconds_of_page_processes() - page_before;
    m_phases.push_back(std::move(phase));
  }

  // The whole order list again, with one new order on top, as a dxTrade push brings it: its
  // time is later than any before, so the page draws it as the first row, as in a session.
  void push_new_order(const broker::Sender<broker::BrokerEvent>& sender, Phase& phase) {
    if (m_pushed_orders.empty()) m_pushed_orders = bench_state().orders;
    model::Order order = m_pushed_orders.front();
    const std::string id = "bench-" + std::to_string(phase.orders_sent.size() + 1);
    order.order_id = id;
    order.order_chain_id = id;
    order.order_code = id;
    order.transaction_time = time_after_the_session(++m_orders_pushed);
    m_pushed_orders.insert(m_pushed_orders.begin(), std::move(order));
    phase.orders_sent.emplace_back(id, wall_micros());
    sender.send(broker::event::Orders{"ACC-1", m_pushed_orders});
  }

  // The order of the next state, put into the session's `orders`: every other one new, the
  // others a working order from the middle of the list cancelled. Both take a later time than
  // any before, so each goes to the top of the page's table.
  model::Order change_one_order(std::vector<model::Order>& orders, std::int64_t stamp) const {
    const std::string time = time_after_the_session(stamp);
    if (stamp % 2 == 0) {
      model::Order order = bench::bench_order(static_cast<int>(orders.size()));
      order.transaction_time = time;
      orders.push_back(order);
      return order;
    }
    model::Order& order = orders[(orders.size() / 2 + static_cast<std::size_t>(stamp) * 7) % orders.size()];
    order.status = "CANCELLED";
    order.final_status = true;
    order.version = order.version.value_or(0) + 1;
    order.transaction_time = time;
    return order;
  }

  // A time `n` seconds (modulo about nine hours) after 15:00 of the session's day, later than
  // every order of the session state.
  static std::string time_after_the_session(std::int64_t n) {
    const int seconds = static_cast<int>(n % 32000);
    char time[64];
    std::snprintf(time, sizeof time, "2025-03-05T%02d:%02d:%02dZ", 15 + seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return time;
  }

  // Posts each state once the page has drawn the one before; false when the page stopped.
  bool run_order_phase(std::string name, std::vector<model::Order>& orders, bool whole_lists) {
    OrderPhase phase;
    phase.name = std::move(name);
    state::AppState state = bench_state();
    bool ok = true;
    for (int i = 0; ok && i < m_options.order_states; ++i) {
      const std::int64_t stamp = ++m_order_stamps;
      const model::Order changed = change_one_order(orders, stamp);
      state.orders = whole_lists ? orders : std::vector{changed};
      // The probe knows the state by its quote's stamp.
      state.prices[std::string(quoted_symbol)].timestamp = stamp;
      std::string payload = app::json_text_of(app::StateUpdatePayload{state});
      const std::int64_t posted = wall_micros();
      m_shell->emit("state-update", std::move(payload));
      // The shell's queue runs this once the page has handled the state.
      m_shell->dispatch([this, stamp] {
        const std::scoped_lock lock(m_mutex);
        m_handled[stamp] = wall_micros();
        m_sampled.notify_all();
      });
      std::unique_lock lock(m_mutex);
      ok = m_sampled.wait_for(lock, 120s, [&] { return m_handled.contains(stamp) && m_drawn.contains(stamp); });
      if (!ok) m_failure = "the page did not draw state " + std::to_string(stamp) + " within 120 s";
      phase.stamps.push_back(stamp);
      phase.posted.push_back(posted);
      phase.handled.push_back(m_handled[stamp]);
      lock.unlock();
      std::this_thread::sleep_for(100ms);
    }
    m_order_phases.push_back(std::move(phase));
    return ok;
  }

  void print_order_table() const {
    std::printf(
        "%zu session orders at the start, %zu positions; %d states a phase, one order new or changed in each\n\n",
        m_options.orders, m_options.positions, m_options.order_states);
    std::printf("%-24s %22s %22s %22s\n", "phase (ms)", "post to handled", "post to frame drawn", "page's handler");
    std::printf("%-24s %22s %22s %22s\n", "", "median / p99 / max", "median / p99 / max", "median / p99 / max");
    const auto column = [](const std::vector<double>& values) {
      const auto spread = bench::spread_of(values);
      std::printf(" %8.1f /%6.1f /%6.1f", spread.median, spread.p99, spread.max);
    };
    for (const OrderPhase& phase : m_order_phases) {
      std::vector<double> handled;
      std::vector<double> drawn;
      std::vector<double> handler;
      for (std::size_t i = 0; i < phase.stamps.size(); ++i) {
        const std::int64_t stamp = phase.stamps[i];
        handled.push_back(static_cast<double>(phase.handled[i] - phase.posted[i]) / 1000.0);
        if (const auto frame = m_drawn.find(stamp); frame != m_drawn.end()) {
          drawn.push_back(static_cast<double>(frame->second - phase.posted[i]) / 1000.0);
        }
        if (const auto took = m_handler_micros.find(stamp); took != m_handler_micros.end()) {
          handler.push_back(static_cast<double>(took->second) / 1000.0);
        }
      }
      std::printf("%-24s", phase.name.c_str());
      column(handled);
      column(drawn);
      column(handler);
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  // An event counts as shown once the page has handled a state holding it or a later quote.
  Figures figures_of(const Phase& phase) const {
    Figures figures;
    std::vector<std::pair<std::int64_t, std::int64_t>> applied = m_applied;
    std::ranges::sort(applied);
    // The earliest handling of this stamp or a later one, from the back.
    for (std::size_t i = applied.size(); i-- > 1;) {
      applied[i - 1].second = std::min(applied[i - 1].second, applied[i].second);
    }
    std::vector<double> latencies;
    for (const std::int64_t stamp : phase.sent) {
      const auto found = std::ranges::lower_bound(applied, std::pair{stamp, std::int64_t{0}});
      if (found == applied.end()) {
        ++figures.unapplied;
      } else {
        latencies.push_back(static_cast<double>(found->second - stamp) / 1000.0);
      }
    }
    figures.latency = bench::spread_of(latencies);
    const std::size_t tenth = latencies.size() / 10;
    if (tenth > 0) {
      const auto early = bench::spread_of({latencies.begin(), latencies.begin() + tenth});
      const auto late = bench::spread_of({latencies.end() - tenth, latencies.end()});
      figures.early = early.median;
      figures.late = late.median;
      figures.late_over_early = late.median / early.median;
    }
    if (!phase.native_memory.empty()) {
      figures.native_mb = phase.native_memory.back().second;
      figures.page_mb = phase.page_memory.back().second;
    }
    figures.native_growth = bench::mb_per_minute(after_first_minute(phase.native_memory));
    figures.page_growth = bench::mb_per_minute(after_first_minute(phase.page_memory));
    std::vector<double> frame_times;
    for (const auto& [at, delta] : m_frames) {
      if (at >= phase.start_us && at < phase.end_us) frame_times.push_back(delta);
    }
    figures.frames = bench::spread_of(frame_times);
    std::vector<double> order_delays;
    for (const auto& [id, stamp] : phase.orders_sent) {
      const auto shown = m_order_rows.find(id);
      if (shown == m_order_rows.end()) {
        ++figures.orders_never_shown;
      } else {
        order_delays.push_back(static_cast<double>(shown->second - stamp) / 1000.0);
      }
    }
    figures.order_delay = bench::spread_of(order_delays);
    if (const std::size_t order_tenth = order_delays.size() / 10; order_tenth > 0) {
      figures.order_early = bench::spread_of({order_delays.begin(), order_delays.begin() + order_tenth}).median;
      figures.order_late = bench::spread_of({order_delays.end() - order_tenth, order_delays.end()}).median;
    }
    std::vector<std::int64_t> keydowns = m_keydowns;
    std::ranges::sort(keydowns);
    std::vector<double> key_delays;
    for (std::size_t i = 0; i < phase.keys_pressed.size(); ++i) {
      const auto found = std::ranges::lower_bound(keydowns, phase.keys_pressed[i]);
      const bool before_next =
          i + 1 == phase.keys_pressed.size() || (found != keydowns.end() && *found < phase.keys_pressed[i + 1]);
      if (found == keydowns.end() || !before_next) {
        ++figures.keys_never_seen;
      } else {
        key_delays.push_back(static_cast<double>(*found - phase.keys_pressed[i]) / 1000.0);
      }
    }
    figures.key_delay = bench::spread_of(key_delays);
    const double seconds = static_cast<double>(phase.end_us - phase.start_us) / 1e6;
    figures.frames_per_second = static_cast<double>(frame_times.size()) / seconds;
    figures.native_cpu_share = 100.0 * phase.native_cpu / seconds;
    figures.page_cpu_share = 100.0 * phase.page_cpu / seconds;
    return figures;
  }

  void print_table() const {
    if (m_phases.size() != 2) return;
    const Figures anchor = figures_of(m_phases[0]);
    const Figures load = figures_of(m_phases[1]);
    std::printf("%zu session orders, %zu positions; %lld s per phase\n\n", m_options.orders, m_options.positions,
                static_cast<long long>(m_options.duration.count()));
    std::printf("%-40s %16s %16s %8s\n", "figure", m_phases[0].name.c_str(), m_phases[1].name.c_str(), "ratio");
    const auto row = [](const char* name, double anchor_value, double load_value) {
      std::printf("%-40s %16.2f %16.2f %8.2f\n", name, anchor_value, load_value,
                  anchor_value != 0 ? load_value / anchor_value : 0.0);
    };
    row("quotes sent", static_cast<double>(m_phases[0].sent.size()), static_cast<double>(m_phases[1].sent.size()));
    row("quotes never shown", static_cast<double>(anchor.unapplied), static_cast<double>(load.unapplied));
    row("forwarder to page, median (ms)", anchor.latency.median, load.latency.median);
    row("forwarder to page, p99 (ms)", anchor.latency.p99, load.latency.p99);
    row("forwarder to page, max (ms)", anchor.latency.max, load.latency.max);
    row("forwarder to page, first tenth median", anchor.early, load.early);
    row("forwarder to page, last tenth median", anchor.late, load.late);
    row("backlog: last tenth / first tenth", anchor.late_over_early, load.late_over_early);
    row("frames per second", anchor.frames_per_second, load.frames_per_second);
    row("frame time, median (ms)", anchor.frames.median, load.frames.median);
    row("frame time, p99 (ms)", anchor.frames.p99, load.frames.p99);
    row("frame time, max (ms)", anchor.frames.max, load.frames.max);
    row("native CPU (% of a core)", anchor.native_cpu_share, load.native_cpu_share);
    row("page processes CPU (% of a core)", anchor.page_cpu_share, load.page_cpu_share);
    row("memory at the end, this process (MB)", anchor.native_mb, load.native_mb);
    row("memory at the end, WebKit (MB)", anchor.page_mb, load.page_mb);
    row("after 1 min, this process (MB/min)", anchor.native_growth, load.native_growth);
    row("after 1 min, WebKit (MB/min)", anchor.page_growth, load.page_growth);
    if (!m_phases[1].orders_sent.empty()) {
      row("new orders sent", 0, static_cast<double>(m_phases[1].orders_sent.size()));
      row("new orders never shown", 0, static_cast<double>(load.orders_never_shown));
      row("order to page, median (ms)", 0, load.order_delay.median);
      row("order to page, p99 (ms)", 0, load.order_delay.p99);
      row("order to page, max (ms)", 0, load.order_delay.max);
      row("order to page, first tenth median", 0, load.order_early);
      row("order to page, last tenth median", 0, load.order_late);
    }
    if (!m_phases[1].keys_pressed.empty()) {
      row("keys pressed", 0, static_cast<double>(m_phases[1].keys_pressed.size()));
      row("keys never seen by the page", 0, static_cast<double>(load.keys_never_seen));
      row("key to keydown listener, median (ms)", 0, load.key_delay.median);
      row("key to keydown listener, p99 (ms)", 0, load.key_delay.p99);
      row("key to keydown listener, max (ms)", 0, load.key_delay.max);
    }
    // Out before the window and its threads are torn down.
    std::fflush(stdout);
  }

  const Options m_options;
  config::TempFolder m_folder;
  config::ScopedEnv m_appdata{"APPDATA", m_folder.path().string()};
  config::Config m_config;
  config::MemoryCredentialBackend m_credentials;
  runtime::Runtime m_runtime{};
  std::shared_ptr<fake_broker::FakeBroker> m_broker = std::make_shared<fake_broker::FakeBroker>();
  std::shared_ptr<app::GuiState> m_gui;
  std::optional<commands::CommandDispatcher> m_dispatcher;
  std::unique_ptr<shell::Shell> m_shell;
  std::string m_failure;
  std::mutex m_mutex;
  // (quote stamp, wall clock once handled) and (wall clock, ms since the last frame), in µs.
  std::vector<std::pair<std::int64_t, std::int64_t>> m_applied;
  std::vector<std::pair<std::int64_t, double>> m_frames;
  // Each new order's id and the wall clock (µs) of the first state holding it the page
  // handled; the wall clock of each keydown the page saw.
  std::map<std::string, std::int64_t> m_order_rows;
  std::vector<std::int64_t> m_keydowns;
  // The order list the pushes bring, growing by one new order each.
  std::vector<model::Order> m_pushed_orders;
  std::int64_t m_orders_pushed = 0;
  std::vector<Phase> m_phases;
  // States of orders by their stamp: when the shell found each handled and when the page had
  // drawn the frame after it, style and layout included (µs, wall clock).
  std::int64_t m_order_stamps = 0;
  std::map<std::int64_t, std::int64_t> m_handled;
  std::map<std::int64_t, std::int64_t> m_drawn;
  // How long the page's handler of each took (µs).
  std::map<std::int64_t, std::int64_t> m_handler_micros;
  std::condition_variable m_sampled;
  std::vector<OrderPhase> m_order_phases;
  std::jthread m_feeder;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = read_options(argc, argv);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bench_page_load: no display; run it under scripts/with-xvfb.sh\n");
    return 1;
  }
  return PageLoadRun(options).run();
}
