/*
 * Runs the disconnect command through ConnectionFixture, with and without a connection. Without
 * one it still answers null and sends the page one "connection-status" event with the disconnected
 * payload per call. After a connect it clears the broker and the order-log sender and calls the
 * broker's disconnect once, yet get_state still shows the last account. Its forwarder stops, so
 * the broker's event channel closes. A repeated disconnect reaches no broker.
 */
#include <gtest/gtest.h>

#include "app/event_payloads.h"
#include "connection_fixture.h"

namespace kestrune::connection::testing {
namespace {

using fake_broker::FakeBroker;

// The account is null here even though the kept state still names A1.
constexpr std::string_view disconnected_payload = R"({"connected":false,"account":null,"status":"Disconnected"})";

TEST_F(ConnectionFixture, DisconnectWithoutAConnectionStillTellsThePage) {
  EXPECT_EQ(outcome_of("disconnect"), "null");
  EXPECT_EQ(outcome_of("disconnect"), "null");
  const auto events = app->events();
  // Two calls give two events, so the event is sent even when nothing was connected.
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(event.event, "connection-status");
    EXPECT_EQ(event.payload_json, disconnected_payload);
  }
}

TEST_F(ConnectionFixture, DisconnectEndsTheConnectionAndKeepsTheLastState) {
  auto broker = std::make_shared<FakeBroker>();
  will_connect(broker);
  ASSERT_EQ(outcome_of("connect"), "null");
  // Holding the sending end lets the test later probe whether the forwarder still reads the
  // channel.
  auto events = broker->take_event_sender(e2e::hang_limit);
  ASSERT_TRUE(events);

  ASSERT_EQ(outcome_of("disconnect"), "null");
  EXPECT_EQ(app->events().back().payload_json, disconnected_payload);
  EXPECT_EQ(gui->broker.load(), nullptr);
  EXPECT_FALSE(gui->order_log_sender.load().has_value());
  EXPECT_EQ(std::ranges::count(broker->calls(), "disconnect()"), 1);

  // The account is still shown, as not connected, and broker commands find no broker.
  const auto state = outcome_of("get_state");
  ASSERT_TRUE(state);
  // Only the prefix is checked: A1 is kept, but connected is false and broker is null.
  EXPECT_TRUE(state->starts_with(R"({"connected":false,"account":"A1","broker":null,"state":{)")) << *state;
  EXPECT_EQ(outcome_of("switch_account", R"({"accountId":"A1"})"), std::unexpected(std::string("Not connected")));

  // The forwarder has stopped: its channel closes.
  const auto deadline = std::chrono::steady_clock::now() + e2e::hang_limit;
  // send keeps succeeding until the forwarder drops its end, polled every 5ms up to hang_limit.
  while (events->send(broker::event::Heartbeat{}) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(events->send(broker::event::Heartbeat{}));

  // A second disconnect calls no broker.
  ASSERT_EQ(outcome_of("disconnect"), "null");
  // Still 1, because the first disconnect already cleared gui->broker.
  EXPECT_EQ(std::ranges::count(broker->calls(), "disconnect()"), 1);
}

}  // namespace
}  // namespace kestrune::connection::testing
