/*
 * A test fixture that starts a demo market with short timings, puts the fake platform's username
 * and password in an in-memory credential store, and connects through dxtrade_connect. It then
 * starts the push event stream before any test body runs. Tests read the AppState returned by
 * connect, call the broker for requests, and use next to wait on the stream for the events those
 * requests cause. Members are built in declaration order, so the market exists before the
 * constructor body reads its fake platform's login and URL.
 */
#pragma once
// A demo market with millisecond timings, connected through the real dxTrade connect, and
// the broker events its push channel delivers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

#include "config/memory_credential_backend.h"
#include "demo_market/demo_market.h"
#include "dxtrade/connect/dxtrade_connect.h"
#include "push_connect/push_test_support.h"

namespace kestrune::demo_market::testing {

using namespace std::chrono_literals;

// Prices tick every 10 ms, and fills and locate quotes come 40 ms after a request, so a wait of a
// few hundred milliseconds sees many ticks and any fill.
inline DemoMarketSettings fast_market() {
  DemoMarketSettings settings;
  settings.tick_interval = 10ms;
  settings.fill_delay = 40ms;
  settings.locate_quote_delay = 40ms;
  settings.locate_offer_lifetime = 5s;
  return settings;
}

// The push channel uses the short settings of the push test support, and the switch and route
// pauses are cut to a few milliseconds so connecting adds little to each test.
inline dxtrade::connect::DxTradeConnectSettings fast_connect() {
  dxtrade::connect::DxTradeConnectSettings settings;
  settings.http.request_timeout = 5s;
  settings.http.connect_timeout = 5s;
  settings.push = dxtrade::push_connection::testing::fast_settings();
  settings.switch_settle = 1ms;
  settings.switch_drain = 50ms;
  settings.switch_drain_read_timeout = 10ms;
  settings.route_settle = 1ms;
  return settings;
}

class MarketSession : public ::testing::Test {
 protected:
  // Any failure throws, so no test body runs against a half-connected session.
  MarketSession() : market({}, fast_market()) {
    store.store_secret("kestrune", "username", market.fake().options().username);
    store.store_secret("kestrune", "password", market.fake().options().password);
    config::Config config;
    config.broker.base_url = market.fake().base_url();
    auto connected = dxtrade::connect::dxtrade_connect(config, store, fast_connect());
    if (!connected) throw std::runtime_error("connect failed: " + connected.error().text());
    state = std::move(connected->state);
    broker = connected->broker;
    // The starter is consumed by start, which yields the event receiver and the reader thread kept
    // in stream.
    auto started = std::move(connected->starter).start();
    if (!started) throw std::runtime_error("the event stream did not start: " + started.error().text());
    stream.emplace(std::move(*started));
  }

  // The server's close ends the push reader.
  ~MarketSession() override {
    // Without this close the push reader would keep waiting and the join below would not return;
    // 1000 is the WebSocket normal-closure code.
    market.fake().push_connection(0)->send(fake_dxtrade::FakePushScript().close(1000));
    stream->thread.join();
  }

  // The next event of type E that `wanted` accepts, skipping all others; nothing when none
  // comes within `timeout`.
  template <class E>
  std::optional<E> next(const std::function<bool(const E&)>& wanted, std::chrono::milliseconds timeout = 5s) {
    // The deadline is fixed once, so skipped events do not extend the wait: with a 5 s timeout and
    // 1 s spent skipping, the next receive waits at most 4 s. A closed stream ends the wait at
    // once; other receive errors loop and recheck the time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      auto event = stream->events.recv_for(deadline - now);
      if (!event && event.error() == broker::RecvError::Closed) break;
      if (!event) continue;
      if (auto* typed = std::get_if<E>(&*event); typed && wanted(*typed)) return std::move(*typed);
    }
    return std::nullopt;
  }

  DemoMarket market;
  config::MemoryCredentialBackend store;
  state::AppState state;
  std::shared_ptr<broker::Broker> broker;
  // Optional because the stream exists only once start has succeeded in the constructor body.
  std::optional<broker::EventStream> stream;
};

}  // namespace kestrune::demo_market::testing
