#pragma once
// An IBKR connection to the fake TWS on 127.0.0.1 with its event threads started, for the
// tests of those threads. DU111 holds a position and an account summary; DU222 holds
// neither. On destruction it disconnects, if the test has not, and waits for the threads.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <variant>

#include "broker_on_fake_tws.h"
#include "ibkr/ibkr_connect.h"

namespace kestrune::ibkr::testing {

inline constexpr std::string_view polling_exited = "[ibkr] position polling thread exited";
inline constexpr std::string_view pnl_exited = "[ibkr] P&L stream thread exited";
inline constexpr std::string_view orders_exited = "[ibkr] order stream thread exited";

// Long enough for any thread to end in a test that passes, short of hiding one that hangs.
inline constexpr std::chrono::milliseconds generous = std::chrono::seconds(5);

// A polling cycle far longer than any test: no `Positions` event turns up unasked.
inline const EventThreadTimings quiet_polling{
    .poll_slice = std::chrono::milliseconds(20), .poll_slices = 1000, .order_idle_sleep = std::chrono::milliseconds(1)};

inline fake_tws::FakeTwsOptions two_paper_accounts(int server_version = 176) {
  fake_tws::FakeTwsOptions options;
  options.server_version = server_version;
  options.data.accounts = {"DU111", "DU222"};
  options.data.next_order_id = 100;
  options.data.positions = {{.account = "DU111",
                             .con_id = 265598,
                             .symbol = "AAPL",
                             .exchange = "NASDAQ",
                             .position = "100",
                             .average_cost = "150.25"}};
  options.data.account_summary = {{"DU111", "NetLiquidation", "100000.50", "USD"},
                                  {"DU111", "AvailableFunds", "-12.5e3", "USD"},
                                  {"DU111", "UnrealizedPnL", "999", "USD"}};
  options.data.pnl = {"12.5", "3", "-1"};
  return options;
}

class StartedConnection {
 public:
  explicit StartedConnection(fake_tws::FakeTwsOptions options = two_paper_accounts(),
                             EventThreadTimings timings = quiet_polling, std::optional<std::string> account = {},
                             tws::Settings limits = test_limits())
      : fake(std::move(options)) {
    config::Config config;
    config.broker.gateway_address = fake.address();
    config.account.id = std::move(account);
    IbkrConnectSettings settings;
    settings.tws = limits;
    settings.lines = lines.sink();
    settings.threads = timings;
    auto connected = ibkr_connect(config, settings);
    if (!connected) throw std::runtime_error(connected.error().text());
    broker = std::dynamic_pointer_cast<IbkrBroker>(connected->broker);
    auto started = std::move(connected->starter).start();
    if (!started) throw std::runtime_error(started.error().text());
    events.emplace(std::move(started->events));
    polling = std::move(started->thread);
  }
  StartedConnection(const StartedConnection&) = delete;
  StartedConnection& operator=(const StartedConnection&) = delete;

  ~StartedConnection() {
    if (!broker->shutdown_flag()->load()) broker->disconnect();
    for (const auto line : {polling_exited, pnl_exited, orders_exited}) {
      EXPECT_TRUE(lines.wait_for(line, generous)) << line;
    }
    if (polling.joinable()) polling.join();
  }

  // The next event of kind `Kind`, skipping events of other kinds; none when the channel
  // closes or nothing of that kind arrives in time.
  template <class Kind>
  std::optional<Kind> next(std::chrono::milliseconds timeout = generous) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto event = events->recv_for(until - std::chrono::steady_clock::now());
      if (!event) return std::nullopt;
      if (auto* wanted = std::get_if<Kind>(&*event)) return std::move(*wanted);
    }
  }

  // Every event left until all threads have released the channel; nothing if it stays open.
  std::optional<std::vector<broker::BrokerEvent>> rest_until_closed() {
    std::vector<broker::BrokerEvent> rest;
    for (;;) {
      auto event = events->recv_for(generous);
      if (!event) {
        if (event.error() == broker::RecvError::Closed) return rest;
        return std::nullopt;
      }
      rest.push_back(std::move(*event));
    }
  }

  fake_tws::FakeTws fake;
  CollectedLines lines;
  std::shared_ptr<IbkrBroker> broker;
  std::optional<broker::Receiver<broker::BrokerEvent>> events;
  std::thread polling;
};

}  // namespace kestrune::ibkr::testing
