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
  const auto deadline = std::chrono::steady_clock::now() + e2e::hang_limit;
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
  EXPECT_EQ(wait_for_logged_orders(orders_db(), 2, e2e::hang_limit), (std::vector<std::string>{"O1/1", "O2/1"}));

  // The forwarder carries the broker's pushes into the state, the page and the log.
  auto sender = broker->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(sender);
  sender->send(broker::event::Orders{"A1", {order("O1", 2)}});
  ASSERT_TRUE(app->wait_for_events(4, e2e::hang_limit));
  EXPECT_EQ(app->events()[3].event, "state-update");
  EXPECT_EQ(wait_for_logged_orders(orders_db(), 3, e2e::hang_limit),
            (std::vector<std::string>{"O1/1", "O2/1", "O1/2"}));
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
  auto first_events = first->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(first_events);

  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_TRUE(first->wait_for_calls("disconnect", 1, e2e::hang_limit));
  EXPECT_EQ(gui->broker.load(), second);
  const std::size_t events_after_connects = app->events().size();

  first_events->send(broker::event::Orders{"L1", {order("OLD", 1)}});
  EXPECT_TRUE(wait_until_forwarder_ended(*first_events));
  EXPECT_EQ(app->events().size(), events_after_connects);
  EXPECT_TRUE(gui->state.load()->orders.empty());

  auto second_events = second->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(second_events);
  second_events->send(broker::event::Orders{"L1", {order("NEW", 1)}});
  ASSERT_TRUE(app->wait_for_events(events_after_connects + 1, e2e::hang_limit));
  EXPECT_EQ(gui->state.load()->orders.at(0).order_id, "NEW");
  EXPECT_EQ(second->calls().front(), "get_positions()");
  EXPECT_EQ(std::ranges::count(second->calls(), "disconnect()"), 0);
}

// The orders of the connect's snapshot are logged, each list under its account, also when
// the refresh fetches no orders (dxTrade delivers them only by push).
TEST_F(ConnectCommandTest, TheSnapshotsOrdersAreLoggedOnceTheLoggerRuns) {
  auto broker = std::make_shared<FakeBroker>(fake_broker::FakeBrokerOptions{.fetched_lists = {}});
  state::AppState snapshot = initial_state();
  snapshot.orders = {order("S1", 1), order("S2", 3)};
  snapshot.buffered_orders["L1"] = {order("B1", 1)};
  will_connect(broker, snapshot);

  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_EQ(wait_for_logged_orders(orders_db(), 3, e2e::hang_limit),
            (std::vector<std::string>{"S1/1", "S2/3", "B1/1"}));
  EXPECT_EQ(logged_order_accounts(orders_db()), (std::vector<std::string>{"A1:S1", "A1:S2", "L1:B1"}));
}

// The snapshot, the refresh and the pushes each carry the whole list; a connection's logger
// writes each order version once, and the logger of the next connection starts afresh.
TEST_F(ConnectCommandTest, EachConnectionLogsAnOrderVersionOnce) {
  const std::vector<model::Order> orders = {order("O1", 1), order("O2", 1)};
  state::AppState snapshot = initial_state();
  snapshot.orders = orders;
  auto first = std::make_shared<FakeBroker>();
  first->script().get_orders.always(orders);
  will_connect(first, snapshot);
  ASSERT_EQ(outcome_of("connect"), "null");
  auto pushes = first->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(pushes);
  pushes->send(broker::event::Orders{"A1", orders});
  pushes->send(broker::event::Orders{"A1", {order("O1", 2), order("O2", 1)}});

  const std::vector<std::string> once = {"1:O1/1", "2:O2/1", "3:O1/2"};
  ASSERT_EQ(wait_for_logged_row_ids(orders_db(), once, e2e::hang_limit), once);

  will_connect(std::make_shared<FakeBroker>(), snapshot);
  ASSERT_EQ(outcome_of("connect"), "null");
  const std::vector<std::string> again = {"3:O1/2", "4:O1/1", "5:O2/1"};
  EXPECT_EQ(wait_for_logged_row_ids(orders_db(), again, e2e::hang_limit), again);
}

// Connection commands take turns. A second connect sent while the first still waits for
// the earlier broker to disconnect waits too, then ends the first connection in turn; so
// after the final disconnect no broker is left connected and no forwarder runs on.
TEST_F(ConnectCommandTest, TwoConnectsInFlightTakeTurnsAndLeaveNoConnectionBehind) {
  auto earlier = std::make_shared<FakeBroker>();
  auto first = std::make_shared<FakeBroker>();
  auto second = std::make_shared<FakeBroker>();
  will_connect(earlier);
  will_connect(first);
  will_connect(second);
  ASSERT_EQ(outcome_of("connect"), "null");

  earlier->hold("disconnect");
  const std::size_t before = replies.replies().size();
  dispatcher.dispatch(app::Invocation{"connect", "{}", "main", replies.sink("connect")});
  dispatcher.dispatch(app::Invocation{"connect", "{}", "main", replies.sink("connect")});
  ASSERT_TRUE(earlier->wait_for_calls("disconnect", 1, e2e::hang_limit));
  // The other connect has not even reached its broker.
  EXPECT_FALSE(earlier->wait_for_calls("disconnect", 2, 200ms));
  EXPECT_EQ(connects_called().size(), 2u);
  earlier->release("disconnect");
  ASSERT_TRUE(replies.wait_for(before + 2, e2e::hang_limit));
  EXPECT_EQ(replies.replies()[before].outcome, "null");
  EXPECT_EQ(replies.replies()[before + 1].outcome, "null");
  EXPECT_EQ(gui->broker.load(), second);

  auto first_events = first->take_event_sender(e2e::hang_limit);
  auto second_events = second->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(first_events);
  ASSERT_TRUE(second_events);
  ASSERT_EQ(outcome_of("disconnect"), "null");
  for (const auto& broker : {earlier, first, second}) {
    EXPECT_EQ(std::ranges::count(broker->calls(), "disconnect()"), 1);
  }
  const auto state_after = gui->state.load();
  first_events->send(broker::event::Orders{"A1", {order("LATE", 1)}});
  EXPECT_TRUE(wait_until_forwarder_ended(*first_events));
  EXPECT_TRUE(wait_until_forwarder_ended(*second_events));
  EXPECT_EQ(gui->state.load()->orders, state_after->orders);
}

// The forwarder never waits for a connection command: while a switch is held in the
// broker, a stream that ends is still reported at once.
TEST_F(ConnectCommandTest, ALostStreamIsReportedWhileAConnectionCommandRuns) {
  auto broker = std::make_shared<FakeBroker>();
  will_connect(broker);
  ASSERT_EQ(outcome_of("connect"), "null");
  auto events = broker->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(events);

  broker->hold("switch_account");
  const std::size_t before = replies.replies().size();
  dispatcher.dispatch(app::Invocation{"switch_account", R"({"accountId":"A1"})", "main", replies.sink("switch")});
  ASSERT_TRUE(broker->wait_for_calls("switch_account", 1, e2e::hang_limit));
  const std::size_t events_before = app->events().size();
  events.reset();
  ASSERT_TRUE(app->wait_for_events(events_before + 1, e2e::hang_limit));
  EXPECT_EQ(app->events()[events_before].payload_json, R"({"connected":false,"account":null,"status":"Disconnected"})");
  broker->release("switch_account");
  EXPECT_TRUE(replies.wait_for(before + 1, e2e::hang_limit));
}

// What works against a position is what this connection reported: a resting close in the
// snapshot holds a close back, and each connect starts afresh, also from closes sent before.
TEST_F(ConnectCommandTest, TheSnapshotsOrdersHoldACloseBackAndEachConnectStartsAfresh) {
  // Positions and orders come by push only, so the connect's refresh leaves them as they are.
  const fake_broker::FakeBrokerOptions by_push{.fetched_lists = {.positions = false, .orders = false}};
  state::AppState held = initial_state();
  held.positions = {app::samples::position("P1")};
  held.positions[0].quantity = 100;
  state::AppState resting_close = held;
  resting_close.orders = {order("5")};
  resting_close.orders[0].instrument = "AAPL";
  resting_close.orders[0].side = "SELL";
  resting_close.orders[0].quantity = 100;
  resting_close.orders[0].status = "WORKING";
  will_connect(std::make_shared<FakeBroker>(by_push), resting_close);
  will_connect(std::make_shared<FakeBroker>(by_push), held);
  will_connect(std::make_shared<FakeBroker>(by_push), held);
  const std::string close = R"({"symbol":"AAPL","fraction":1})";
  const app::CommandOutcome placed = "\"fake: order placed\"";

  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_EQ(outcome_of("close_symbol_position", close), app::CommandOutcome(std::unexpected("SELL 100 AAPL working")));
  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_EQ(outcome_of("close_symbol_position", close), placed);
  EXPECT_EQ(outcome_of("close_symbol_position", close), app::CommandOutcome(std::unexpected("SELL 100 AAPL working")));
  ASSERT_EQ(outcome_of("connect"), "null");
  EXPECT_EQ(outcome_of("close_symbol_position", close), placed);
}

}  // namespace
}  // namespace kestrune::connection::testing
