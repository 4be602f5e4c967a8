#pragma once
// An IBKR broker on a real TWS client connection to the fake TWS on 127.0.0.1, and a look at
// the frames the fake received.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_tws/fake_replies.h"
#include "fake_tws/fake_tws.h"
#include "ibkr/ibkr_broker.h"
#include "ibkr/tws_client_api.h"
#include "scripted_tws_api.h"

namespace kestrune::ibkr::testing {

// Limits that a loaded machine never reaches while the fake answers; a test that waits for
// a limit to pass shortens that one.
inline tws::Settings test_limits() {
  using namespace std::chrono_literals;
  tws::Settings settings;
  settings.connect_timeout = 10s;
  settings.lookup_timeout = 10s;
  settings.cancel_timeout = 10s;
  settings.fetch_quiet_timeout = 10s;
  return settings;
}

// One account DU111 with an open order 7, a second account DU222, one position in each.
inline fake_tws::FakeTwsOptions two_accounts() {
  fake_tws::FakeTwsOptions options;
  auto& data = options.data;
  data.accounts = {"DU111", "DU222"};
  data.next_order_id = 100;
  fake_tws::FakePosition apple;
  apple.account = "DU111";
  apple.con_id = 265598;
  apple.symbol = "AAPL";
  apple.position = "100";
  apple.average_cost = "150";
  fake_tws::FakePosition microsoft = apple;
  microsoft.account = "DU222";
  microsoft.con_id = 272093;
  microsoft.symbol = "MSFT";
  microsoft.position = "-20";
  data.positions = {apple, microsoft};
  data.open_orders = {fake_tws::working_apple_order(7, "DU111")};
  return options;
}

struct BrokerOnFakeTws {
  explicit BrokerOnFakeTws(fake_tws::FakeTwsOptions options = two_accounts(), tws::Settings settings = test_limits())
      : fake(std::move(options)) {
    auto client = connect_tws_client(fake.address(), 1, settings);
    if (!client) throw std::runtime_error("cannot connect to the fake TWS: " + client.error().text);
    broker = std::make_shared<IbkrBroker>(std::make_shared<std::atomic<bool>>(false), std::move(*client), "DU111",
                                          lines.sink());
  }

  // The frames received with `message_id`, once there are at least `count` of them.
  std::vector<fake_tws::Fields> frames(const std::string& message_id, std::size_t count = 1) const {
    fake.wait_until(
        [&](const std::vector<fake_tws::Fields>& received) {
          return static_cast<std::size_t>(std::ranges::count_if(
                     received, [&](const auto& f) { return !f.empty() && f[0] == message_id; })) >= count;
        },
        std::chrono::seconds(10));
    return fake.received_with_id(message_id);
  }

  std::size_t received_count() const { return fake.received().size(); }

  fake_tws::FakeTws fake;
  CollectedLines lines;
  std::shared_ptr<IbkrBroker> broker;
};

}  // namespace kestrune::ibkr::testing
