/*
 * Tests the switch_account command: a live-account guard, checked against the stored config and
 * state before any broker is looked for; the broker call and what the page is told after a switch;
 * and what a broker refusal reports. Each fixture test runs the command through outcome_of, then
 * checks the outcome, the events the fake app recorded, the fake broker's calls and the debug
 * lines. The last test builds its own command context outside the fixture, to show that with the
 * debug switch off nothing reaches standard error.
 */
#include <gtest/gtest.h>

#include "connection/connection_commands.h"
#include "connection_fixture.h"

namespace kestrune::connection::testing {
namespace {

using fake_broker::FakeBroker;

// The guard's refusal text, expected verbatim with the id exactly as given.
std::string blocked(const std::string& id) {
  return "Blocked: " + id + " is a live account (enable Allow Live Accounts in config)";
}

class SwitchAccountTest : public ConnectionFixture {
 protected:
  // Changes only allow_live inside the stored config; the lambda dereferences it, so a config must
  // already be stored.
  void allow_live(bool allowed) {
    gui->config.with([allowed](std::optional<config::Config>& config) { config->account.allow_live = allowed; });
  }
  app::CommandOutcome switch_to(const std::string& id) {
    return outcome_of("switch_account", R"({"accountId":")" + id + R"("})");
  }
};

// The guard comes before the broker: without a connection a listed paper account answers
// "Not connected", anything else is blocked.
TEST_F(SwitchAccountTest, TheLiveAccountGuardDecidesBeforeTheBrokerIsLookedFor) {
  struct Case {
    std::optional<bool> allow_live;  // nothing: no configuration loaded
    bool with_state;
    std::string id;
    app::CommandOutcome expected;
  };
  const app::CommandOutcome not_connected = std::unexpected(std::string("Not connected"));
  // By these cases, with live accounts not allowed or no config loaded, only the exact id "A1"
  // gets past the guard, and only while a state is stored. "a1", " A1" and every other id are
  // blocked. With allow_live true, any id passes, even with no state.
  const std::vector<Case> cases{
      {false, true, "A1", not_connected},
      {false, true, "L1", std::unexpected(blocked("L1"))},
      {false, true, "U1", std::unexpected(blocked("U1"))},
      {false, true, "a1", std::unexpected(blocked("a1"))},
      {false, true, " A1", std::unexpected(blocked(" A1"))},
      {false, true, "X9", std::unexpected(blocked("X9"))},
      {false, false, "A1", std::unexpected(blocked("A1"))},
      {std::nullopt, true, "L1", std::unexpected(blocked("L1"))},
      {std::nullopt, true, "A1", not_connected},
      {true, true, "L1", not_connected},
      {true, false, "X9", not_connected},
  };
  for (const auto& c : cases) {
    if (c.allow_live) {
      config::Config config;
      config.account.allow_live = *c.allow_live;
      gui->config.store(config);
    } else {
      gui->config.store(std::nullopt);
    }
    // Config and state are both replaced on every round, so no case inherits the one before.
    gui->state.store(c.with_state ? std::optional(initial_state()) : std::nullopt);
    EXPECT_EQ(switch_to(c.id), c.expected) << "allow_live=" << c.allow_live.value_or(false) << " id=" << c.id;
  }
  // Neither the guard's refusal nor "Not connected" emits an event.
  EXPECT_TRUE(app->events().empty());
}

TEST_F(SwitchAccountTest, TheFirstAccountWithTheIdDecides) {
  auto broker = std::make_shared<FakeBroker>();
  state::AppState state = initial_state();
  // Puts account("A1", false) ahead of the state's own A1; the switch is then blocked and never
  // reaches the broker, so the guard goes by the first entry with the id.
  state.accounts.insert(state.accounts.begin(), account("A1", false));
  will_connect(broker, state);
  ASSERT_EQ(outcome_of("connect"), "null");

  EXPECT_EQ(switch_to("A1"), std::unexpected(blocked("A1")));
  EXPECT_EQ(std::ranges::count(broker->calls(), R"(switch_account("A1"))"), 0);
}

TEST_F(SwitchAccountTest, ASwitchTellsThePageTheTargetThenRefreshes) {
  auto broker = std::make_shared<FakeBroker>();
  will_connect(broker, initial_state("U1"));
  ASSERT_EQ(outcome_of("connect"), "null");
  const std::size_t before = app->events().size();

  ASSERT_EQ(switch_to("A1"), "null");
  const auto events = app->events();
  // Exactly two events: the connection-status payload naming the target, then a state-update.
  ASSERT_EQ(events.size(), before + 2);
  EXPECT_EQ(events[before].payload_json, R"({"connected":true,"account":"A1","status":"Connected"})");
  EXPECT_EQ(events[before + 1].event, "state-update");
  // The state follows the broker at once: nothing else confirms a switch to TWS.
  const auto current = [&] {
    return gui->state.with([](const std::optional<state::AppState>& state) { return state->current_account_id(); });
  };
  EXPECT_EQ(current(), "A1");
  EXPECT_NE(events[before + 1].payload_json.find(R"("current_account":{"id":"A1")"), std::string::npos)
      << events[before + 1].payload_json;
  EXPECT_EQ(std::ranges::count(broker->calls(), R"(switch_account("A1"))"), 1);
  // Two position fetches by now, so the successful switch is followed by a refresh from the
  // broker.
  EXPECT_EQ(std::ranges::count(broker->calls(), "get_positions()"), 2);
  EXPECT_EQ(debug_lines(), (std::vector<std::string>{
                               "[gui-switch] switch_account called: target=A1",
                               "[gui-switch] calling handle.switch_account...",
                               "[gui-switch] switch succeeded",
                               "[gui-switch] emitting connection-status for account=A1",
                           }));

  // With live accounts allowed, any id goes to the broker; one the state does not list
  // leaves the state's account as it was.
  allow_live(true);
  ASSERT_EQ(switch_to("L1"), "null");
  EXPECT_EQ(std::ranges::count(broker->calls(), R"(switch_account("L1"))"), 1);
  EXPECT_EQ(current(), "L1");
  // X9 reaches the broker, but the state does not list it, so the current account stays L1.
  ASSERT_EQ(switch_to("X9"), "null");
  EXPECT_EQ(std::ranges::count(broker->calls(), R"(switch_account("X9"))"), 1);
  EXPECT_EQ(current(), "L1");
}

TEST_F(SwitchAccountTest, ABrokerRefusalIsReportedOnceAndEmitsNothing) {
  auto broker = std::make_shared<FakeBroker>();
  broker->script().switch_account.then(std::unexpected(broker::BrokerError::http("403 Forbidden")));
  will_connect(broker);
  ASSERT_EQ(outcome_of("connect"), "null");
  const std::size_t before = app->events().size();

  // The broker's error comes back behind "Switch failed: ", no event is emitted, and the debug
  // lines end at the failure.
  EXPECT_EQ(switch_to("A1"), std::unexpected(std::string("Switch failed: HTTP error: 403 Forbidden")));
  EXPECT_EQ(app->events().size(), before);
  EXPECT_EQ(debug_lines(), (std::vector<std::string>{
                               "[gui-switch] switch_account called: target=A1",
                               "[gui-switch] calling handle.switch_account...",
                               "[gui-switch] switch failed: HTTP error: 403 Forbidden",
                           }));
}

}  // namespace
}  // namespace kestrune::connection::testing

namespace kestrune::connection::testing {
namespace {

// The product's own sink follows the debug switch, which is off in the tests' environment.
TEST(SwitchAccountLines, NoLineWithTheDebugSwitchOff) {
  // The test depends on KESTRUNE_DEBUG being unset and stops if it is set.
  ASSERT_EQ(std::getenv("KESTRUNE_DEBUG"), nullptr);
  auto app = std::make_shared<app::FakeApp>();
  auto gui = std::make_shared<app::GuiState>(std::nullopt);
  gui->state.store(initial_state());
  config::MemoryCredentialBackend store;
  runtime::Runtime runtime;
  // A GuiState holding a state but no connection, so the command passes the guard and ends at "Not
  // connected".
  const app::CommandContext context{app, gui, runtime, store, {}, {}};

  ::testing::internal::CaptureStderr();
  const auto outcome = switch_account(context, app::SwitchAccountArgs{"A1"});
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome, std::unexpected(std::string("Not connected")));
  // Empty: the command's debug lines go nowhere while the switch is off.
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace kestrune::connection::testing
