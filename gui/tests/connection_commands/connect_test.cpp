#include <gtest/gtest.h>

#include <thread>

#include "app/event_payloads.h"
#include "connection/connection_commands.h"
#include "connection_fixture.h"
#include "order_log_rows.h"

namespace kestrune::connection::testing {
namespace {

using fake_broker::FakeBroker;

class ConnectCommandTest : public ConnectionFixture {
 protected:
  std::filesystem::path orders_db() const { return folder.path() / "kestrune" / "orders.db"; }
};

// True once the forwarder reading `sender`'s channel has ended and dropped its end. The
// heartbeats sent meanwhile change no state.
bool wait_until_forwarder_ended(const broker::Sender<broker::BrokerEvent>& sender) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (sender.send(broker::event::Heartbeat{})) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST_F(ConnectCommandTest, TellsThePageConnectedAndTheStateThenRefreshesLogsOrdersAndForwardsEvents) {
  auto broker = std::make_shared<FakeBroker>();
  broker->script().get_orders.always(std::vector<model::Order>{order("O1", 1), order("O2", 1)});
  will_connect(broker);

  ASSERT_EQ(outcome_of("connect"), "null");

  // Everything the page saw before the reply.
  const auto events = app->events();
  ASSERT_EQ(event_names(), (std::vector<std::string>{"connection-status", "state-update", "state-update"}));
  EXPECT_EQ(events[0].payload_json, R"({"connected":true,"account":"A1","status":"Connected"})");
  // The state as the broker's connect left it.
  EXPECT_EQ(events[1].payload_json, app::json_text_of(app::StateUpdatePayload{initial_state()}));
  EXPECT_NE(events[2].payload_json.find(R"("orderId":"O2")"), std::string::npos);
  EXPECT_EQ(connects_called(), std::vector<std::string>{"dxtrade"});
  EXPECT_TRUE(gui->connected.load());
  EXPECT_EQ(gui->broker.load(), broker);

  // The refresh's orders are the first ones the new logger writes, beside the settings.
  EXPECT_EQ(wait_for_logged_orders(orders_db(), 2), (std::vector<std::string>{"O1/1", "O2/1"}));

  // The forwarder carries the broker's pushes into the state, the page and the log.
  auto sender = broker->take_event_sender(2s);
  ASSERT_TRUE(sender);
  sender->send(broker::event::Orders{"A1", {order("O1", 2)}});
  ASSERT_TRUE(app->wait_for_events(4, 2s));
  EXPECT_EQ(app->events()[3].event, "state-update");
  EXPECT_EQ(wait_for_logged_orders(orders_db(), 3), (std::vector<std::string>{"O1/1", "O2/1", "O1/2"}));
}

TEST_F(ConnectCommandTest, AnInitialStateWithoutAccountIsAnnouncedWithANullAccount) {
  auto broker = std::make_shared<FakeBroker>();
  state::AppState without_account = initial_state();
  without_account.current_account.reset();
  will_connect(broker, without_account);

  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_EQ(app->events().at(0).payload_json, R"({"connected":true,"account":null,"status":"Connected"})");
}

TEST_F(ConnectCommandTest, TheBrokerTypeChoosesTheConnect) {
  gui->config.with(
      [](std::optional<config::Config>& config) { config->broker.broker_type = config::BrokerType::Ibkr; });
  will_refuse(broker::BrokerError::io("gateway down"));
  EXPECT_EQ(outcome_of("connect"), std::unexpected(std::string("Connection failed: IO error: gateway down")));
  EXPECT_EQ(connects_called(), std::vector<std::string>{"ibkr"});
}

// Each refusal leaves GuiState as it was and tells the page nothing.
TEST_F(ConnectCommandTest, ARefusedConnectChangesNothing) {
  auto first = std::make_shared<FakeBroker>();
  will_connect(first);
  ASSERT_EQ(outcome_of("connect"), "null");
  const std::size_t events_before = app->events().size();
  const std::string state_before = app::json_text_of(app::StateUpdatePayload{*gui->state.load()});

  will_refuse(broker::BrokerError::login("wrong password"));
  EXPECT_EQ(outcome_of("connect"), std::unexpected(std::string("Connection failed: login failed: wrong password")));
  will_throw();
  const auto thrown = outcome_of("connect");
  ASSERT_FALSE(thrown);
  EXPECT_TRUE(thrown.error().starts_with("Task join error: ")) << thrown.error();
  EXPECT_NE(thrown.error().find("connect blew up"), std::string::npos) << thrown.error();

  EXPECT_EQ(app->events().size(), events_before);
  EXPECT_EQ(gui->broker.load(), first);
  EXPECT_TRUE(gui->connected.load());
  EXPECT_EQ(app::json_text_of(app::StateUpdatePayload{*gui->state.load()}), state_before);
  EXPECT_TRUE(gui->order_log_sender.load().has_value());
}

TEST_F(ConnectCommandTest, WithoutConfigurationNothingIsContacted) {
  gui->config.store(std::nullopt);
  EXPECT_EQ(outcome_of("connect"), std::unexpected(std::string("No config loaded. Press Escape to configure.")));
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(connects_called().empty());
}

// Without a place for the order log the new connection is dropped before anything of it
// is stored or announced, and its broker is told to disconnect.
TEST_F(ConnectCommandTest, WithoutAnOrderLogPathTheNewBrokerIsDisconnectedAndNothingIsStored) {
  const config::ScopedEnv no_appdata("APPDATA", std::nullopt);
  const config::ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt);
  const config::ScopedEnv no_home("HOME", std::nullopt);
  auto broker = std::make_shared<FakeBroker>();
  will_connect(broker);

  EXPECT_EQ(
      outcome_of("connect"),
      std::unexpected(std::string("Failed to determine DB path: config error: Cannot determine APPDATA directory")));
  EXPECT_TRUE(app->events().empty());
  EXPECT_EQ(gui->broker.load(), nullptr);
  EXPECT_FALSE(gui->connected.load());
  EXPECT_FALSE(gui->state.load().has_value());
  EXPECT_FALSE(gui->order_log_sender.load().has_value());
  EXPECT_EQ(broker->calls(), std::vector<std::string>{"disconnect()"});
}

// A second connect ends the first connection: its broker disconnects and its forwarder
// stops, so the old broker's events can no longer reach the new state.
TEST_F(ConnectCommandTest, ConnectWhileConnectedEndsTheEarlierConnection) {
  auto first = std::make_shared<FakeBroker>();
  auto second = std::make_shared<FakeBroker>();
  will_connect(first);
  will_connect(second, initial_state("L1"));
  ASSERT_EQ(outcome_of("connect"), "null");
  auto first_events = first->take_event_sender(2s);
  ASSERT_TRUE(first_events);

  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_TRUE(first->wait_for_calls("disconnect", 1, 2s));
  EXPECT_EQ(gui->broker.load(), second);
  const std::size_t events_after_connects = app->events().size();

  first_events->send(broker::event::Orders{"L1", {order("OLD", 1)}});
  EXPECT_TRUE(wait_until_forwarder_ended(*first_events));
  EXPECT_EQ(app->events().size(), events_after_connects);
  EXPECT_TRUE(gui->state.load()->orders.empty());

  auto second_events = second->take_event_sender(2s);
  ASSERT_TRUE(second_events);
  second_events->send(broker::event::Orders{"L1", {order("NEW", 1)}});
  ASSERT_TRUE(app->wait_for_events(events_after_connects + 1, 2s));
  EXPECT_EQ(gui->state.load()->orders.at(0).order_id, "NEW");
  EXPECT_EQ(second->calls().front(), "get_positions()");
  EXPECT_EQ(std::ranges::count(second->calls(), "disconnect()"), 0);
}

}  // namespace
}  // namespace kestrune::connection::testing
