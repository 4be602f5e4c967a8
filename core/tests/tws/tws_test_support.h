#pragma once
// A fake TWS with the sample account, and short time limits or long ones, for client tests.
#include <gtest/gtest.h>

#include <memory>

#include "fake_tws/fake_tws.h"
#include "tws/tws_client.h"

namespace kestrune::tws::testing {

inline fake_tws::FakeData sample_data() {
  fake_tws::FakeData data;
  data.accounts = {"DU111", "DU222"};
  data.next_order_id = 100;
  data.positions = {{"DU111", 265598, "AAPL", "STK", "NASDAQ", "USD", "100", "150.25"},
                    {"DU222", 272093, "MSFT", "STK", "NASDAQ", "USD", "-20.5", "310.5"}};
  data.account_summary = {{"DU111", "NetLiquidation", "100000.50", "USD"}, {"DU111", "BuyingPower", "4e5", "USD"}};
  data.open_orders = {fake_tws::working_apple_order(7, "DU111")};
  data.pnl = {"12.5", "1.7976931348623157E308", "-3.25"};
  fake_tws::FakeContract contract;
  contract.con_id = 265598;
  contract.symbol = "AAPL";
  contract.min_tick = "0.01";
  contract.long_name = "APPLE INC";
  contract.trading_hours = "20240102:0400-20240102:2000;20240103:CLOSED";
  data.contracts = {contract};
  data.symbol_samples = {{265598, "AAPL", "STK", "NASDAQ", "USD", {"OPT"}, "APPLE INC", ""}};
  return data;
}

// Every time limit of the client set to `limit`.
inline Settings settings_with_limits(std::chrono::milliseconds limit) {
  Settings settings;
  settings.connect_timeout = limit;
  settings.lookup_timeout = limit;
  settings.cancel_timeout = limit;
  settings.fetch_quiet_timeout = limit;
  return settings;
}

inline Settings quick_settings() { return settings_with_limits(std::chrono::milliseconds(2000)); }

// Every time limit a minute: a wait that a test times and that ends within seconds ended by
// what came, or by the one limit the test shortens, not by another limit of the client.
inline Settings patient_settings() { return settings_with_limits(std::chrono::minutes(1)); }

inline fake_tws::FakeTwsOptions sample_options(int server_version = 176) {
  fake_tws::FakeTwsOptions options;
  options.server_version = server_version;
  options.data = sample_data();
  return options;
}

inline std::unique_ptr<TwsClient> connect_to(const fake_tws::FakeTws& fake, Settings settings = quick_settings()) {
  auto client = TwsClient::connect(fake.address(), 2001, settings);
  EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().text);
  return client ? std::move(*client) : nullptr;
}

// Reads a stream until `End` arrives; fails the test on any other ending.
template <class Row, class End>
std::vector<Row> read_until_end(RequestStream& stream) {
  std::vector<Row> rows;
  for (;;) {
    auto taken = stream.next();
    if (!taken) {
      ADD_FAILURE() << "the stream ended early: " << taken.error().text;
      return rows;
    }
    if (std::holds_alternative<End>(*taken)) return rows;
    if (auto* row = std::get_if<Row>(&*taken)) rows.push_back(std::move(*row));
  }
}

}  // namespace kestrune::tws::testing
