// The program's commands against the fake platform over TLS, through the real dxTrade
// connect: no window, everything else as in the product.
#include <gtest/gtest.h>

#include "commands/command_dispatcher.h"
#include "connection/product_connectors.h"
#include "fake_app.h"
#include "memory_credential_backend.h"
#include "order_log_rows.h"
#include "push_connect/push_test_support.h"
#include "reply_log.h"
#include "scoped_env.h"

namespace kestrune::connection::testing {
namespace {

using namespace std::chrono_literals;

std::string orders_envelope(std::string_view body) {
  return fake_dxtrade::atmosphere_message(R"({"type":"ORDERS","accountId":"10001","body":)" + std::string(body) + "}");
}

std::string pushed_order(int version, std::string_view status) {
  return R"({"orderId":"o-2","version":)" + std::to_string(version) + R"(,"type":"LIMIT","status":")" +
         std::string(status) + R"(","quantity":10,"limitPrice":20.5,"instruments":{"AAPL":{}}})";
}

dxtrade::connect::DxTradeConnectSettings fast_connect(const std::string& ca_file) {
  dxtrade::connect::DxTradeConnectSettings settings;
  settings.http.request_timeout = 5s;
  settings.http.connect_timeout = 5s;
  settings.http.ca_file = ca_file;
  settings.push = dxtrade::push_connection::testing::fast_settings(ca_file);
  settings.switch_settle = 1ms;
  settings.switch_drain = 100ms;
  settings.switch_drain_read_timeout = 20ms;
  settings.route_settle = 1ms;
  return settings;
}

TEST(DxTradeEndToEnd, ConnectFollowsPushesSwitchesDisconnectsAndLogsEveryOrderVersion) {
  const test_tls::CertificateAuthority authority;
  const test_tls::TemporaryFile ca_file(authority.certificate_pem());
  fake_dxtrade::FakeDxTrade fake(dxtrade::push_connection::testing::tls_options(authority));
  const config::TempFolder folder;
  const config::ScopedEnv appdata("APPDATA", folder.path().string());
  config::MemoryCredentialBackend store;
  store.store_secret("kestrune", "username", fake.options().username);
  store.store_secret("kestrune", "password", fake.options().password);
  config::Config config;
  config.broker.base_url = fake.base_url();

  auto app = std::make_shared<app::FakeApp>();
  auto gui = std::make_shared<app::GuiState>(config);
  app::ReplyLog replies;
  runtime::Runtime runtime;
  commands::CommandDispatcher dispatcher{
      app::CommandContext{app,
                          gui,
                          runtime,
                          store,
                          product_connectors(store, fast_connect(ca_file.path().string())),
                          app::AppSettings{.event_wait = 20ms},
                          {}}};
  auto call = [&](const std::string& command, const std::string& args = "{}") {
    const std::size_t before = replies.replies().size();
    dispatcher.dispatch(app::Invocation{command, args, "main", replies.sink(command)});
    if (!replies.wait_for(before + 1, 20s)) return app::CommandOutcome(std::unexpected("no reply"));
    return replies.replies()[before].outcome;
  };

  ASSERT_EQ(call("connect"), "null");
  // The snapshot's account, position and order, which the refresh leaves in place.
  auto state = gui->state.load();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->current_account_id(), "10001");
  ASSERT_EQ(state->positions.size(), 1u);
  ASSERT_EQ(state->orders.size(), 1u);
  EXPECT_EQ(app->events().at(0).payload_json, R"({"connected":true,"account":"10001","status":"Connected"})");

  // Live pushes reach the page.
  const std::size_t before_pushes = app->events().size();
  auto push = fake.push_connection(0);
  ASSERT_TRUE(push);
  fake_dxtrade::FakePushScript live;
  live.text(orders_envelope("[" + pushed_order(1, "WORKING") + "]"));
  live.text(orders_envelope("[" + pushed_order(2, "FILLED") + "]"));
  push->send(live);
  ASSERT_TRUE(app->wait_for_events(before_pushes + 2, 30s));
  const auto events = app->events();
  EXPECT_EQ(events[before_pushes + 1].event, "state-update");
  EXPECT_NE(events[before_pushes + 1].payload_json.find(R"("status":"FILLED")"), std::string::npos);

  // A paper account reaches the platform's switch.
  const std::size_t switches_before = fake.requests_to("/api/accounts/switch").size();
  ASSERT_EQ(call("switch_account", R"({"accountId":"10001"})"), "null");
  EXPECT_EQ(fake.requests_to("/api/accounts/switch").size(), switches_before + 1);

  // A switch the platform refuses fails with its status and text: the state, the page and
  // the account orders go to stay as they were.
  gui->config.with([](std::optional<config::Config>& settings) { settings->account.allow_live = true; });
  fake.reply("POST", "/api/accounts/switch", fake_dxtrade::FakeReply{403, {}, "not\nyours", {}});
  const std::size_t events_before_refusal = app->events().size();
  EXPECT_EQ(call("switch_account", R"({"accountId":"20002"})"),
            std::unexpected(std::string("Switch failed: HTTP error: switch_account HTTP 403 not\\nyours")));
  EXPECT_EQ(app->events().size(), events_before_refusal);
  EXPECT_EQ(gui->state.load()->current_account_id(), "10001");
  ASSERT_TRUE(call("place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"MARKET","quantity":1,"tif":"DAY"})"));
  const auto placed = fake.requests_to("/api/orders/single");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_NE(placed[0].body.find(R"("accountId":"10001")"), std::string::npos) << placed[0].body;

  ASSERT_EQ(call("disconnect"), "null");
  EXPECT_FALSE(gui->connected.load());
  // Nobody takes the broker's events any more: its push reader ends at the next one and
  // closes its socket, and that order version is not logged.
  fake_dxtrade::FakePushScript after_disconnect;
  after_disconnect.text(orders_envelope("[" + pushed_order(3, "CANCELLED") + "]"));
  push->send(after_disconnect);
  EXPECT_TRUE(push->wait_until_closed(30s));
  // The snapshot's order (it has no version) first, then the pushed versions.
  EXPECT_EQ(wait_for_logged_orders(folder.path() / "kestrune" / "orders.db", 3, 30s),
            (std::vector<std::string>{"o-1/0", "o-2/1", "o-2/2"}));
}

}  // namespace
}  // namespace kestrune::connection::testing
