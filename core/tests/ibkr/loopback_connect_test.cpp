// The whole IBKR connect through the real TWS client against the fake TWS on 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fake_tws/fake_tws.h"
#include "ibkr/client_id.h"
#include "ibkr/connect_hint.h"
#include "ibkr/fetch_account_metrics.h"
#include "ibkr/ibkr_broker.h"
#include "ibkr/ibkr_connect.h"
#include "scripted_tws_api.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// Quantity and cost are text, as the fake sends them, so the client's number parsing is exercised.
fake_tws::FakePosition position(std::string account, std::int64_t con_id, std::string symbol, std::string quantity,
                                std::string average_cost) {
  fake_tws::FakePosition row;
  row.account = std::move(account);
  row.con_id = con_id;
  row.symbol = std::move(symbol);
  row.position = std::move(quantity);
  row.average_cost = std::move(average_cost);
  return row;
}

fake_tws::FakeTwsOptions account_options(int server_version = 176) {
  fake_tws::FakeTwsOptions options;
  options.server_version = server_version;
  auto& data = options.data;
  data.accounts = {"DU111", "DU222"};
  data.next_order_id = 100;
  data.positions = {position("DU111", 265598, "AAPL", "100", "150.25"), position("DU222", 272093, "MSFT", "-20", "310"),
                    position("DU111", 1, "FLAT", "0", "1")};
  // "-12.5e3" checks that exponent and sign parse to -12500; the DU222 BuyingPower row leaves
  // DU111's buying power unset.
  data.account_summary = {{"DU111", "NetLiquidation", "100000.50", "USD"},
                          {"DU111", "AccountType", "INDIVIDUAL", ""},
                          {"DU111", "AvailableFunds", "-12.5e3", "USD"},
                          {"DU222", "BuyingPower", "7", "USD"}};
  fake_tws::FakeOrder first;
  first.order_id = 7;
  first.symbol = "AAPL";
  first.action = "BUY";
  first.quantity = "10";
  first.order_type = "LMT";
  first.limit_price = "150.5";
  first.tif = "GTC";
  first.account = "DU111";
  first.status = "Submitted";
  first.remaining = "10";
  // The second order copies the first and changes what it needs: SSHORT must read as SELL, MKT as
  // MARKET, and its empty limit price as none.
  fake_tws::FakeOrder second = first;
  second.order_id = 8;
  second.action = "SSHORT";
  second.order_type = "MKT";
  second.limit_price = "";
  second.account = "DU222";
  second.status = "PreSubmitted";
  data.open_orders = {first, second};
  data.pnl = {"12.5", "3", "-1"};
  return options;
}

// Limits a loaded machine never reaches while the fake answers: a fetch ends on its end marker,
// not on the quiet time.
IbkrConnectSettings loopback_settings(const CollectedLines& lines) {
  IbkrConnectSettings settings;
  settings.tws.connect_timeout = 10s;
  settings.tws.fetch_quiet_timeout = 10s;
  settings.lines = lines.sink();
  // One 1ms slice keeps the client's poll and order threads responsive, so the tests do not wait
  // on them.
  settings.threads = {.poll_slice = 1ms, .poll_slices = 1, .order_idle_sleep = 1ms};
  return settings;
}

config::Config config_for(const std::string& address) {
  config::Config config;
  config.broker.gateway_address = address;
  return config;
}

// Matches a whole frame field for field, so {"61", "1"} finds only that exact two-field frame.
bool has_frame(const fake_tws::FakeTws& fake, const fake_tws::Fields& frame) {
  const auto frames = fake.received();
  return std::ranges::find(frames, frame) != frames.end();
}

TEST(IbkrLoopback, ConnectsFetchesTheSnapshotAndSubscribes) {
  fake_tws::FakeTws fake(account_options());
  CollectedLines lines;
  auto result = ibkr_connect(config_for(fake.address()), loopback_settings(lines));
  ASSERT_TRUE(result) << result.error().text();

  const auto& state = result->state;
  EXPECT_EQ(state.current_account_id(), "DU111");
  ASSERT_EQ(state.accounts.size(), 2u);
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].uid, "DU111-265598");
  // 100 shares at 150.25 give a cost of 15025.
  EXPECT_EQ(state.positions[0].cost, 15025);
  ASSERT_EQ(state.orders.size(), 2u);
  // The fake's "Submitted" status reads as WORKING.
  EXPECT_EQ(state.orders[0].status, "WORKING");
  EXPECT_EQ(state.orders[0].limit_price, 150.5);
  EXPECT_EQ(state.orders[1].side, "SELL");
  EXPECT_EQ(state.orders[1].order_type, "MARKET");
  EXPECT_EQ(state.orders[1].limit_price, std::nullopt);
  ASSERT_TRUE(state.metrics);
  EXPECT_EQ(state.metrics->net_liquidation, 100000.5);
  EXPECT_EQ(state.metrics->available_funds, -12500);
  EXPECT_EQ(state.metrics->stock_buying_power, std::nullopt);

  // Exactly the connecting and connected lines; any fetch failure would add a third.
  ASSERT_EQ(lines.lines->size(), 2u);
  EXPECT_TRUE(lines.lines->at(0).starts_with("[ibkr] connecting to " + fake.address() + " with client_id="));
  EXPECT_EQ(lines.lines->at(1), "[ibkr] connected successfully (server_version=176)");
  // The P&L request for the current account, sent before connect returned.
  EXPECT_TRUE(fake.wait_until(
      [](const auto& frames) {
        // Each received frame is a list of fields whose first field is the message id.
        return std::ranges::any_of(frames, [](const auto& f) { return !f.empty() && f[0] == "92"; });
      },
      2s));
  const auto pnl_requests = fake.received_with_id("92");
  ASSERT_EQ(pnl_requests.size(), 1u);
  EXPECT_EQ(pnl_requests[0].at(2), "DU111");
  EXPECT_TRUE(has_frame(fake, {"61", "1"}));
  EXPECT_TRUE(has_frame(fake, {"16", "1"}));
  EXPECT_EQ(fake.received_with_id("62").size(), 1u);
  EXPECT_EQ(fake.received_with_id("63").size(), 1u) << "the summary is cancelled after its end";

  // Fetches at the same time from several threads each see the whole set: positions and
  // open orders take turns, account summaries run side by side under their own request ids.
  auto* broker = dynamic_cast<IbkrBroker*>(result->broker.get());
  ASSERT_NE(broker, nullptr);
  std::vector<std::thread> fetchers;
  std::vector<std::size_t> positions(4), orders(4);
  std::vector<std::optional<double>> net_liquidation(4);
  // Four threads each run all three fetches; value_or turns a failed fetch into size 0 so it shows
  // as a wrong count instead of throwing.
  for (std::size_t i = 0; i < 4; ++i) {
    fetchers.emplace_back([&, i] {
      positions[i] = broker->get_positions().value_or(std::vector<model::Position>{}).size();
      orders[i] = broker->get_orders().value_or(std::vector<model::Order>{}).size();
      // The metrics fetch runs on the broker's current client; a failure leaves the entry empty,
      // which the comparison below catches.
      if (const auto metrics = fetch_account_metrics(*broker->current_client().value(), "DU111")) {
        net_liquidation[i] = metrics->net_liquidation;
      }
    });
  }
  for (auto& thread : fetchers) thread.join();
  EXPECT_EQ(positions, (std::vector<std::size_t>(4, 1)));
  EXPECT_EQ(orders, (std::vector<std::size_t>(4, 2)));
  EXPECT_EQ(net_liquidation, (std::vector<std::optional<double>>(4, 100000.5)));

  // start consumes the starter; the join waits for the thread it started to finish once the broker
  // is disconnected.
  auto started = std::move(result->starter).start();
  ASSERT_TRUE(started);
  result->broker->disconnect();
  started->thread.join();
  EXPECT_EQ(result->broker->get_orders().error().text(), "config error: IBKR client disconnected");
}

// The broker is reset and the starter destroyed without start being called; the fake must then
// receive a frame with id 93.
TEST(IbkrLoopback, AStarterDroppedUncalledCancelsThePnlAtTws) {
  fake_tws::FakeTws fake(account_options());
  CollectedLines lines;
  auto result = ibkr_connect(config_for(fake.address()), loopback_settings(lines));
  ASSERT_TRUE(result) << result.error().text();
  result->broker.reset();
  { auto drop = std::move(result->starter); }
  EXPECT_TRUE(fake.wait_until(
      [](const auto& frames) {
        return std::ranges::any_of(frames, [](const auto& f) { return !f.empty() && f[0] == "93"; });
      },
      2s));
}

TEST(IbkrLoopback, FetchesThatGoQuietEndAtTheirLimitAndConnectStillSucceeds) {
  auto options = account_options();
  // The positions and order-update requests go unanswered, so only the quiet limit ends them.
  options.silent_requests = {61, 62};
  fake_tws::FakeTws fake(options);
  CollectedLines lines;
  // Short enough for a quick test, long enough for the answered open orders on a loaded machine.
  auto settings = loopback_settings(lines);
  // One second is below the client's default quiet limit, which the elapsed-time check below
  // relies on.
  settings.tws.fetch_quiet_timeout = 1s;
  const auto started = std::chrono::steady_clock::now();
  auto result = ibkr_connect(config_for(fake.address()), settings);
  ASSERT_TRUE(result) << result.error().text();
  // Ended at the limit given, not at the client's own.
  EXPECT_LT(std::chrono::steady_clock::now() - started, tws::Settings{}.fetch_quiet_timeout);
  // Quiet positions are unread, not a flat account; a quiet summary ends with the rows so far.
  EXPECT_TRUE(result->state.positions.empty());
  EXPECT_EQ(result->positions, state::SnapshotPositions::Unread);
  EXPECT_FALSE(result->state.metrics);
  // The open orders are still answered and read in full.
  EXPECT_EQ(result->state.orders.size(), 2u);
  // A third line, after connecting and connected, reports the positions failure.
  ASSERT_EQ(lines.lines->size(), 3u);
  EXPECT_EQ(lines.lines->back(), "[ibkr] failed to fetch positions: timed out waiting for TWS");
}

TEST(IbkrLoopback, ADuplicateClientIdGetsTheRejectedHint) {
  auto options = account_options();
  config::Config config;
  config.broker.client_id = 500;
  // The attempt after this one is the connect below.
  const std::int32_t next_id = client_id_for(config.broker.client_id, take_connect_attempt() + 1);
  options.busy_client_ids = {next_id};
  fake_tws::FakeTws fake(options);
  config.broker.gateway_address = fake.address();
  CollectedLines lines;
  const auto result = ibkr_connect(config, loopback_settings(lines));
  ASSERT_FALSE(result);
  const std::string prefix = "config error: Failed to connect to TWS/Gateway at " + fake.address() +
                             " (client_id=" + std::to_string(next_id) + "): ";
  EXPECT_TRUE(result.error().text().starts_with(prefix)) << result.error().text();
  // The rejection surfaces as the "fill whole buffer" read error, with its hint at the end of the
  // text.
  EXPECT_NE(result.error().text().find("fill whole buffer"), std::string::npos);
  EXPECT_TRUE(result.error().text().ends_with(connect_hint("fill whole buffer"))) << result.error().text();
}

TEST(IbkrLoopback, ARefusedConnectionGetsTheNotRunningHint) {
  // Binding port 0 on loopback gets a free port from the system; closing the socket leaves nothing
  // listening there, so the connect is refused.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  CollectedLines lines;
  const auto result =
      ibkr_connect(config_for("127.0.0.1:" + std::to_string(ntohs(address.sin_port))), loopback_settings(lines));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().ends_with(
      "): Connection refused (os error 111) \u2014 is TWS/Gateway running and accepting API connections?"))
      << result.error().text();
}

TEST(IbkrLoopback, AServerWithoutPnlFailsTheConnectAndClosesTheConnection) {
  // Server version 126 makes the P&L stream start fail, and the fake must see no P&L request.
  fake_tws::FakeTws fake(account_options(126));
  CollectedLines lines;
  const auto result = ibkr_connect(config_for(fake.address()), loopback_settings(lines));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with("config error: Failed to start P&L stream: ")) << result.error().text();
  EXPECT_TRUE(fake.received_with_id("92").empty());
}

TEST(IbkrLoopback, AConnectionDroppedDuringTheSnapshotIsReportedAsSuch) {
  auto options = account_options();
  // The fake closes the connection when request 62 arrives, and the error names the order update
  // stream.
  options.close_on_requests = {62};
  fake_tws::FakeTws fake(options);
  CollectedLines lines;
  const auto result = ibkr_connect(config_for(fake.address()), loopback_settings(lines));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "config error: Failed to start order update stream: TWS closed the connection");
}

TEST(IbkrLoopback, ALiveAccountIsRefusedBeforeAnyFetch) {
  auto options = account_options();
  // With only this account the live-account guard refuses the connect before any of the 61, 16 or
  // 62 requests is sent.
  options.data.accounts = {"U1234567"};
  fake_tws::FakeTws fake(options);
  CollectedLines lines;
  const auto result = ibkr_connect(config_for(fake.address()), loopback_settings(lines));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), broker::BrokerError::Kind::LiveAccountGuard);
  EXPECT_TRUE(fake.received_with_id("61").empty());
  EXPECT_TRUE(fake.received_with_id("16").empty());
  EXPECT_TRUE(fake.received_with_id("62").empty());
}

}  // namespace
}  // namespace kestrune::ibkr::testing
