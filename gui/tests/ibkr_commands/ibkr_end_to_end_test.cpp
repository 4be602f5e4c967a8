// The program's commands against the fake TWS on 127.0.0.1, through the real IBKR connect and
// TWS client: no window, everything else as in the product.
#include <gtest/gtest.h>

#include "commands/command_dispatcher.h"
#include "connection/product_connectors.h"
#include "fake_app.h"
#include "fake_tws/fake_tws.h"
#include "memory_credential_backend.h"
#include "reply_log.h"
#include "scoped_env.h"

namespace kestrune::connection::testing {
namespace {

using namespace std::chrono_literals;

fake_tws::FakeTwsOptions paper_account() {
  fake_tws::FakeTwsOptions options;
  options.data.accounts = {"DU111", "DU222"};
  options.data.next_order_id = 100;
  fake_tws::FakePosition position;
  position.account = "DU222";
  position.con_id = 265598;
  position.symbol = "AAPL";
  position.position = "100";
  position.average_cost = "150.25";
  options.data.positions = {position};
  fake_tws::FakeOrder order;
  order.order_id = 7;
  order.symbol = "AAPL";
  order.action = "BUY";
  order.quantity = "10";
  order.order_type = "LMT";
  order.limit_price = "150.5";
  order.account = "DU111";
  order.status = "Submitted";
  order.remaining = "10";
  options.data.open_orders = {order};
  options.data.account_summary = {{"DU222", "NetLiquidation", "100000.5", "USD"}};
  options.data.pnl = {"12.5", "3", "-1"};
  return options;
}

TEST(IbkrEndToEnd, ConnectFillsTheStateFromTheFakeTwsAndDisconnects) {
  fake_tws::FakeTws fake(paper_account());
  const config::TempFolder folder;
  const config::ScopedEnv appdata("APPDATA", folder.path().string());
  config::MemoryCredentialBackend store;
  config::Config config;
  config.broker.broker_type = config::BrokerType::Ibkr;
  config.broker.gateway_address = fake.address();
  config.account.id = "DU222";

  ibkr::IbkrConnectSettings ibkr_settings;
  ibkr_settings.tws.connect_timeout = 2s;
  ibkr_settings.tws.fetch_quiet_timeout = 1s;
  ibkr_settings.threads = {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 5ms};
  auto app = std::make_shared<app::FakeApp>();
  auto gui = std::make_shared<app::GuiState>(config);
  app::ReplyLog replies;
  runtime::Runtime runtime;
  commands::CommandDispatcher dispatcher{app::CommandContext{app,
                                                             gui,
                                                             runtime,
                                                             store,
                                                             product_connectors(store, {}, ibkr_settings),
                                                             app::AppSettings{.event_wait = 20ms},
                                                             {}}};
  auto call = [&](const std::string& command, const std::string& args = "{}") {
    const std::size_t before = replies.replies().size();
    dispatcher.dispatch(app::Invocation{command, args, "main", replies.sink(command)});
    if (!replies.wait_for(before + 1, 20s)) return app::CommandOutcome(std::unexpected("no reply"));
    return replies.replies()[before].outcome;
  };

  ASSERT_EQ(call("connect"), "null");
  EXPECT_TRUE(gui->connected.load());
  const auto state = gui->state.load();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->current_account_id(), "DU222");
  ASSERT_EQ(state->positions.size(), 1u);
  EXPECT_EQ(state->positions[0].uid, "DU222-265598");
  // The open order of the other account, under the current one.
  ASSERT_EQ(state->orders.size(), 1u);
  EXPECT_EQ(state->orders[0].order_id, "7");
  ASSERT_TRUE(state->metrics);
  EXPECT_EQ(state->metrics->net_liquidation, 100000.5);
  EXPECT_EQ(app->events().at(0).payload_json, R"({"connected":true,"account":"DU222","status":"Connected"})");
  const auto pnl = fake.received_with_id("92");
  ASSERT_EQ(pnl.size(), 1u);
  EXPECT_EQ(pnl[0].at(2), "DU222");

  ASSERT_EQ(call("disconnect"), "null");
  EXPECT_FALSE(gui->connected.load());
}

}  // namespace
}  // namespace kestrune::connection::testing
