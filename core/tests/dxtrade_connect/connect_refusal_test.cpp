/*
 * Connect failure paths run against the fake DXtrade server of the ConnectTest fixture. Each test
 * sets the fake's push scripts or replies, calls dxtrade_connect and checks the error. Many also
 * check how far the sequence of HTTP requests and push upgrades got before it stopped. This shows
 * which step refused and that later steps never ran.
 */
#include <gtest/gtest.h>

#include "connect_test_support.h"
#include "dxtrade/connect/dxtrade_connect.h"

namespace kestrune::dxtrade::connect::testing {
namespace {

using broker::BrokerError;
using fake_dxtrade::FakePushScript;
using fake_dxtrade::FakeReply;

// Counts exact matches, used to see how many push upgrades the connector target received.
std::size_t count_of(const std::vector<std::string>& items, const std::string& wanted) {
  return static_cast<std::size_t>(std::count(items.begin(), items.end(), wanted));
}

// The store here is empty, so connect fails with a Config error before sending any request. A
// username and password in the config file are never used as a fallback.
TEST_F(ConnectTest, FailsBeforePushWhenTheLoginIsMissingOrRefused) {
  // A login in the settings is never used: only the credential store counts.
  config::Config with_file_login = config();
  with_file_login.broker.username = fake.options().username;
  with_file_login.broker.password = fake.options().password;
  config::MemoryCredentialBackend empty_store;
  auto missing = dxtrade_connect(with_file_login, empty_store, settings());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), BrokerError::Kind::Config);
  EXPECT_TRUE(fake.requests().empty());

  // Overwriting only the password makes the server refuse the login. That gives a Login error
  // after just the page fetch and the login POST.
  store.store_secret("kestrune", "password", "wrong");
  auto refused = dxtrade_connect(config(), store, settings());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), BrokerError::Kind::Login);
  EXPECT_EQ(request_targets(), (std::vector<std::string>{"GET /", "POST /api/auth/login"}));
}

// A stale session on the first push socket fails the connect with that websocket error before any
// switch request is sent.
TEST_F(ConnectTest, StaleSessionOnTheFirstSocketFailsBeforeAnySwitch) {
  fake.push_script(fake_dxtrade::stale_session());
  auto connected = dxtrade_connect(config("10001"), store, settings());
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), BrokerError::websocket("server closed connection during handshake (stale session)"));
  EXPECT_EQ(request_targets(), (std::vector<std::string>{"GET /", "POST /api/auth/login", connector_target()}));
}

// The first socket gets a normal snapshot, so the switch to 20002 runs. The second socket then
// gets a stale session, which fails the connect after two upgrades.
TEST_F(ConnectTest, StaleSessionOnTheNewSocketFailsTheConnect) {
  fake.push_script(fake_dxtrade::standard_snapshot());
  fake.push_script(fake_dxtrade::stale_session());
  auto connected = dxtrade_connect(config("20002", true), store, settings());
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(), BrokerError::websocket("server closed connection during handshake (stale session)"));
  EXPECT_EQ(count_of(request_targets(), connector_target()), 2u);
}

// A 60 s delay against a 500 ms request timeout makes the switch fail with an Http error. No
// second push connection shows up within 100 ms.
TEST_F(ConnectTest, SwitchThatGetsNoReplyFailsWithItsHttpError) {
  // Answered long after the client gave up, however slow the machine.
  fake.reply("POST", "/api/accounts/switch", FakeReply{200, {}, "{}", 60s});
  DxTradeConnectSettings quick = settings();
  quick.http.request_timeout = 500ms;
  auto connected = dxtrade_connect(config("20002", true), store, quick);
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().kind(), BrokerError::Kind::Http);
  EXPECT_EQ(fake.push_connection(1, 100ms), nullptr);
}

// The second script is the snapshot of the new socket, so the guard judges the account the session
// is on after the switch. When the guard fails, no "Final cookie keys" line is written, which
// shows connect stops before its closing steps.
TEST_F(ConnectTest, LiveAccountGuardChecksTheAccountAfterTheSwitch) {
  struct Case {
    std::string account;
    std::string_view snapshot_account;
    bool allow_live;
    std::optional<BrokerError> error;
  };
  const std::vector<Case> cases = {
      {"20002", live_account, false, BrokerError::live_account_guard("20002", false)},
      {"30003", account_without_flag, false, BrokerError::live_account_guard("30003", std::nullopt)},
      {"20002", live_account, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    fake.push_script(fake_dxtrade::standard_snapshot());
    fake.push_script(account_snapshot(c.snapshot_account));
    StderrLines lines;
    auto connected = dxtrade_connect(config(c.account, c.allow_live), store, settings());
    if (c.error) {
      ASSERT_FALSE(connected);
      EXPECT_EQ(connected.error(), *c.error);
      EXPECT_TRUE(lines.starting("[connect] Final cookie keys").empty());
    } else {
      ASSERT_TRUE(connected) << connected.error().text();
      EXPECT_EQ(connected->state.current_account_id(), c.account);
    }
  }
}

// The server answers the switch with 403 and keeps the session on paper account 10001. Connect
// still fails, because the account after the switch must equal the configured one.
TEST_F(ConnectTest, RefusedSwitchToTheConfiguredAccountFailsInsteadOfTradingOnAnother) {
  // The live target is refused and the session stays on the paper account, which the
  // guard alone would let through.
  fake.reply("POST", "/api/accounts/switch", FakeReply::json(R"({"error":"not permitted"})", 403));
  StderrLines lines;
  auto connected = dxtrade_connect(config("20002", false), store, settings());
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error(),
            BrokerError::http("the server did not switch the session to the configured account 20002; it is on "
                              "account 10001"));
  // The refusal itself fails nothing: the drain and the new socket still ran.
  EXPECT_EQ(
      lines.starting("[auth] switch_account got"),
      (std::vector<std::string>{R"([auth] switch_account got 403 for account 20002: {"error":"not permitted"})"}));
  // Two connector upgrades and one final short-locate line show that the steps after the refused
  // switch still ran.
  EXPECT_EQ(count_of(request_targets(), connector_target()), 2u);
  EXPECT_EQ(lines.starting("[connect] Final short locate").size(), 1u);
}

// This script has the handshake and USER_SETTINGS but no accounts, and the shorter
// snapshot_first_phase keeps the wait for more snapshot data brief. Without allow_live the guard
// fails with "unknown", before any "[connect]" line is logged.
TEST_F(ConnectTest, SnapshotWithoutAccountsSkipsTheSwitch) {
  DxTradeConnectSettings short_snapshot = settings();
  short_snapshot.push.snapshot_first_phase = 300ms;
  const auto no_accounts = [] {
    FakePushScript script;
    script.text(fake_dxtrade::atmosphere_handshake());
    script.text(envelope("USER_SETTINGS", R"({"settings":{}})"));
    return script;
  };

  fake.push_script(no_accounts());
  {
    StderrLines lines;
    auto guarded = dxtrade_connect(config(), store, short_snapshot);
    ASSERT_FALSE(guarded);
    EXPECT_EQ(guarded.error(), BrokerError::live_account_guard("unknown", std::nullopt));
    EXPECT_TRUE(lines.starting("[connect]").empty());
  }

  // With allow_live the connect succeeds with no current account. It sends no switch request, logs
  // only the final cookie keys, and the client sends nothing on the socket.
  fake.push_script(no_accounts());
  StderrLines lines;
  auto allowed = dxtrade_connect(config(std::nullopt, true), store, short_snapshot);
  ASSERT_TRUE(allowed) << allowed.error().text();
  EXPECT_EQ(allowed->state.current_account_id(), std::nullopt);
  EXPECT_TRUE(fake.requests_to("/api/accounts/switch").empty());
  EXPECT_TRUE(client_texts(1, 0).empty());
  EXPECT_EQ(lines.starting("[connect]"), (std::vector<std::string>{R"([connect] Final cookie keys: ["DXTFID", )"
                                                                   R"("JSESSIONID"])"}));
}

}  // namespace
}  // namespace kestrune::dxtrade::connect::testing
