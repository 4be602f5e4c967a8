/*
 * Tests the IBKR connect path against a scripted TWS client: the hint added to connect errors, the
 * client id picked for each attempt, the mapping from an account id to a paper or live account,
 * and ibkr_connect itself. ibkr_connect asks for managed accounts, applies the live account guard,
 * reads a snapshot of positions, open orders and the account summary, then opens the order update
 * and P&L streams, in that order. ScriptedConnect replaces the real connector, so each attempt's
 * address and client id are recorded and a refusal can be injected. Many tests check the scripted
 * client's use_count to show that failures, a dropped starter and a finished disconnect all leave
 * the test holding the only reference.
 */
#include <gtest/gtest.h>

#include "ibkr/account_from_ibkr_id.h"
#include "ibkr/client_id.h"
#include "ibkr/connect_hint.h"
#include "ibkr/ibkr_broker.h"
#include "ibkr/ibkr_connect.h"
#include "scripted_tws_api.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// Copies of connect_hint's output; each starts with a space and a dash so it can be appended
// directly after the client's error text.
const std::string rejected_hint =
    " \u2014 TWS/Gateway may have rejected the connection (duplicate client_id, or handshake failed). Check that TWS "
    "is running and API connections are enabled.";
const std::string not_running_hint = " \u2014 is TWS/Gateway running and accepting API connections?";

// Matching is case-sensitive: lowercase "connection reset" and "Connection refused" match, but
// "Connection Reset" and "connection refused" do not. When both kinds appear, as in "Connection
// refused after connection reset", the rejected hint wins.
TEST(ConnectHint, PicksTheFirstMatchingCaseSensitiveHint) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"failed to fill whole buffer (TWS closed the connection)", rejected_hint},
      {"connection reset (os error 104)", rejected_hint},
      {"Connection refused (os error 111)", not_running_hint},
      {"No connection to TWS", not_running_hint},
      {"Connection refused after connection reset", rejected_hint},
      {"Connection Reset", ""},
      {"connection refused", ""},
      {"timed out", ""},
      {"", ""},
  };
  for (const auto& [error, hint] : cases) EXPECT_EQ(connect_hint(error), hint) << error;
}

// Without a configured base, attempt 0 gives 2001 and attempt 1 gives 2002; with base 100, attempt
// 2 gives 102. The sum wraps instead of overflowing: 2147483647 plus 1 becomes the smallest int32,
// and -5 plus 3 gives -2.
TEST(ClientId, AddsTheAttemptToTheBaseAndWraps) {
  EXPECT_EQ(client_id_for(std::nullopt, 0), 2001);
  EXPECT_EQ(client_id_for(std::nullopt, 1), 2002);
  EXPECT_EQ(client_id_for(100, 2), 102);
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(client_id_for(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(client_id_for(-5, 3), -2);
}

// Only an uppercase "DU" at the very start makes a paper account: lowercase, mixed case, a leading
// space, a bare "D" and the empty id all give paper_money false. A paper account has id and
// account_code equal and currency USD.
TEST(AccountFromIbkrId, PaperOnlyForACapitalDuPrefix) {
  model::Account want;
  want.id = "DU1";
  want.account_code = "DU1";
  want.paper_money = true;
  want.currency = "USD";
  EXPECT_EQ(account_from_ibkr_id("DU1"), want);
  for (const std::string live : {"du1", "U123", "D", "", "Du1", " DU1"}) {
    EXPECT_EQ(account_from_ibkr_id(live).paper_money, false) << live;
  }
}

// Connects against a scripted TWS, keeping what the connect asked for.
struct ScriptedConnect {
  // The connector returns new shared_ptrs to this one object, so use_count counts how many
  // references the connect code still holds.
  std::shared_ptr<ScriptedTwsApi> client = std::make_shared<ScriptedTwsApi>();
  std::optional<std::string> refusal;
  // Recorded before the refusal check, so failed attempts are counted too.
  std::vector<std::pair<std::string, std::int32_t>> attempts;
  CollectedLines lines;
  config::Config config;

  ScriptedConnect() {
    config.broker.gateway_address = "127.0.0.1:7497";
    client->accounts = std::vector<std::string>{"DU111", "DU222"};
  }

  broker::Result<state::ConnectResult> run() {
    IbkrConnectSettings settings;
    settings.lines = lines.sink();
    // Tiny poll slices let any threads started from this connect react within milliseconds.
    settings.threads = {.poll_slice = 1ms, .poll_slices = 2, .order_idle_sleep = 1ms};
    settings.connector = [this](std::string_view address, std::int32_t id) -> tws::TwsResult<std::shared_ptr<TwsApi>> {
      attempts.emplace_back(address, id);
      if (refusal) return std::unexpected(tws::TwsError{*refusal});
      return std::shared_ptr<TwsApi>(client);
    };
    return ibkr_connect(config, settings);
  }
  // The client id comes from an attempt counter, so tests read it back from the last attempt
  // instead of writing a fixed number into expected text.
  std::string id_text() const { return std::to_string(attempts.back().second); }
};

// The configured DU222 is chosen, so only its position row is kept, while open orders of both
// accounts are kept and the summary row supplies net liquidation 5000.
TEST(IbkrConnect, FillsTheStateFromTheSnapshotOfTheChosenAccount) {
  ScriptedConnect connect;
  connect.config.account.id = "DU222";
  tws::Position row;
  row.account = "DU222";
  row.con_id = 5;
  row.symbol = "MSFT";
  row.quantity = 3;
  row.average_cost = 10;
  connect.client->position_rows.replies = {row, tws::PositionEnd{}};
  tws::OpenOrder first;
  first.order_id = 1;
  first.account = "DU111";
  first.status = "Submitted";
  tws::OpenOrder second = first;
  second.order_id = 2;
  second.account = "DU222";
  connect.client->open_orders.replies = {first, second, tws::OpenOrderEnd{}};
  connect.client->summary.replies = {tws::AccountSummaryRow{1, "DU222", "NetLiquidation", "5000", "USD"},
                                     tws::AccountSummaryEnd{1}};

  auto result = connect.run();
  ASSERT_TRUE(result) << result.error().text();
  const auto& state = result->state;
  ASSERT_TRUE(state.current_account);
  EXPECT_EQ(*state.current_account, account_from_ibkr_id("DU222"));
  EXPECT_EQ(state.accounts, (std::vector{account_from_ibkr_id("DU111"), account_from_ibkr_id("DU222")}));
  ASSERT_EQ(state.positions.size(), 1u);
  // The position uid joins the account and the contract id: "DU222" and 5 give "DU222-5".
  EXPECT_EQ(state.positions[0].uid, "DU222-5");
  // Open orders of both accounts, under the current one.
  ASSERT_EQ(state.orders.size(), 2u);
  EXPECT_EQ(state.orders[0].account, "DU111");
  ASSERT_TRUE(state.metrics);
  EXPECT_EQ(state.metrics->net_liquidation, 5000);
  // Connecting fills the snapshot but leaves status at its default and connected false.
  EXPECT_EQ(state.status, state::AppState{}.status);
  EXPECT_FALSE(state.connected);

  // Managed accounts come first, then the three snapshot reads, and the two streams open last.
  EXPECT_EQ(connect.client->log->calls_copy(),
            (std::vector<std::string>{"managed_accounts", "positions", "all_open_orders", "account_summary",
                                      "order_update_stream", "pnl"}));
  // The P&L stream is opened for the chosen account with an empty model code.
  EXPECT_EQ(connect.client->pnl_account, "DU222");
  EXPECT_EQ(connect.client->pnl_model_code, "");
  // The connect writes one line before the attempt and one after success; server_version 176 is
  // the value the scripted client reports.
  EXPECT_EQ(*connect.lines.lines,
            (std::vector<std::string>{"[ibkr] connecting to 127.0.0.1:7497 with client_id=" + connect.id_text(),
                                      "[ibkr] connected successfully (server_version=176)"}));

  auto* broker = dynamic_cast<IbkrBroker*>(result->broker.get());
  ASSERT_NE(broker, nullptr);
  EXPECT_EQ(broker->account_id(), "DU222");
  EXPECT_FALSE(broker->shutdown_flag()->load());
  // The broker holds the very client object the connector returned.
  EXPECT_EQ(broker->current_client().value().get(), connect.client.get());
  EXPECT_EQ(broker->broker_name(), "ibkr");
}

// A position stream of only the end marker counts as reported and flat, unlike an empty list from
// a failed read; with no summary rows there are no metrics.
TEST(IbkrConnect, EmptySnapshotLeavesOnlyTheAccounts) {
  ScriptedConnect connect;
  connect.client->position_rows.replies = {tws::PositionEnd{}};
  auto result = connect.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state.current_account_id(), "DU111");
  EXPECT_TRUE(result->state.positions.empty());
  EXPECT_EQ(result->positions, state::SnapshotPositions::Reported) << "the end marker alone: the account is flat";
  EXPECT_TRUE(result->state.orders.empty());
  EXPECT_FALSE(result->state.metrics);
}

// Positions and the current account are still filled in, but the flag says Unread and one failure
// line is written.
TEST(IbkrConnect, ASnapshotWhosePositionsFetchFailsShowsNoneAndSaysTheyAreUnread) {
  // Cut short after a row: the row is not shown, as a list read part-way is no report.
  ScriptedConnect connect;
  tws::Position row;
  row.account = "DU111";
  row.con_id = 5;
  row.symbol = "MSFT";
  row.quantity = 3;
  connect.client->position_rows.replies = {row};
  connect.client->position_rows.end = {tws::StreamEnd::Why::Closed, "TWS closed the connection"};
  auto result = connect.run();
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->state.positions.empty());
  EXPECT_EQ(result->positions, state::SnapshotPositions::Unread);
  EXPECT_EQ(connect.lines.count("[ibkr] failed to fetch positions: TWS closed the connection"), 1u);
}

// Only an exact match selects the configured account: a different case, a trailing space, an
// unknown id or no setting at all falls back to the first managed account, DU111.
TEST(IbkrConnect, ChoosesTheConfiguredAccountOnlyOnAnExactMatch) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "DU111"}, {"DU222", "DU222"}, {"du222", "DU111"}, {"DU333", "DU111"}, {"DU222 ", "DU111"}};
  for (const auto& [configured, want] : cases) {
    ScriptedConnect connect;
    connect.config.account.id = configured;
    auto result = connect.run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state.current_account_id(), want) << configured.value_or("(none)");
  }
}

TEST(IbkrConnect, UsesTheAddressAsStoredAndANewClientIdEachAttempt) {
  ScriptedConnect connect;
  connect.config.broker.gateway_address = std::nullopt;
  connect.config.broker.client_id = 100;
  ASSERT_TRUE(connect.run());
  connect.refusal = "timed out";
  const auto failed = connect.run();
  connect.refusal = std::nullopt;
  connect.config.broker.gateway_address = "";
  ASSERT_TRUE(connect.run());
  ASSERT_EQ(connect.attempts.size(), 3u);
  EXPECT_EQ(connect.attempts[0].first, "127.0.0.1:4002");
  EXPECT_EQ(connect.attempts[2].first, "");
  // Failed attempts count too.
  EXPECT_EQ(connect.attempts[1].second, connect.attempts[0].second + 1);
  EXPECT_EQ(connect.attempts[2].second, connect.attempts[0].second + 2);
  ASSERT_FALSE(failed);
  // The failed attempt's message names the default address and that attempt's own client id.
  EXPECT_EQ(failed.error().text(), "config error: Failed to connect to TWS/Gateway at 127.0.0.1:4002 (client_id=" +
                                       std::to_string(connect.attempts[1].second) + "): timed out");
}

TEST(IbkrConnect, ARefusedConnectionCarriesTheClientTextAndItsHint) {
  for (const std::string error : {"failed to fill whole buffer (TWS closed the connection)",
                                  "connection reset (os error 104)", "Connection refused (os error 111)"}) {
    ScriptedConnect connect;
    // The comma operator sets the refusal before run() executes.
    const auto result = (connect.refusal = error, connect.run());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              broker::BrokerError::config("Failed to connect to TWS/Gateway at 127.0.0.1:7497 (client_id=" +
                                          connect.id_text() + "): " + error + connect_hint(error)));
    // Exactly one line is written, so a refused connect writes nothing after its attempt line.
    EXPECT_EQ(connect.lines.lines->size(), 1u);
  }
}

// Both ids are live (U1234567, and du111 because of its lowercase prefix); the guard refuses right
// after managed_accounts, before any snapshot read, and drops the connection.
TEST(IbkrConnect, TheLiveAccountGuardRefusesBeforeAnythingIsFetched) {
  for (const std::string live : {"U1234567", "du111"}) {
    ScriptedConnect connect;
    connect.client->accounts = std::vector<std::string>{live};
    const auto result = connect.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "live account guard: account " + live +
                                         " is not a paper account (paperMoney=Some(false)). Set allow_live = true "
                                         "to trade on live accounts.");
    EXPECT_EQ(connect.client->log->calls_copy(), std::vector<std::string>{"managed_accounts"});
    EXPECT_EQ(connect.client.use_count(), 1) << "the connection is released";
  }
  // With allow_live set, the same live account passes the guard and becomes the current account.
  ScriptedConnect allowed;
  allowed.client->accounts = std::vector<std::string>{"U1234567"};
  allowed.config.account.allow_live = true;
  const auto result = allowed.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state.current_account_id(), "U1234567");
}

// Ids are kept exactly as TWS returned them, empty and space-prefixed ones included, so the first
// one, the empty id, becomes current; allow_live is needed because none of them is a paper id
// after the first position.
TEST(IbkrConnect, KeepsManagedIdsAsReturnedEmptyOnesIncluded) {
  ScriptedConnect connect;
  connect.client->accounts = std::vector<std::string>{"", " DU1", "DU2"};
  connect.config.account.allow_live = true;
  const auto result = connect.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state.current_account_id(), "");
  ASSERT_EQ(result->state.accounts.size(), 3u);
  EXPECT_EQ(result->state.accounts[1].id, " DU1");
}

// Each case fails at a later step of the connect (accounts error, empty account list, order
// stream, P&L stream), and every case still releases the client.
TEST(IbkrConnect, FailuresAfterTheConnectReleaseTheConnection) {
  struct Case {
    std::function<void(ScriptedTwsApi&)> script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {[](ScriptedTwsApi& c) { c.accounts = std::unexpected(tws::TwsError{"connection closed"}); },
       "config error: Failed to get managed accounts: connection closed"},
      {[](ScriptedTwsApi& c) { c.accounts = std::vector<std::string>{}; },
       "config error: No managed accounts returned by TWS"},
      {[](ScriptedTwsApi& c) { c.order_stream_refusal = "connection closed"; },
       "config error: Failed to start order update stream: connection closed"},
      {[](ScriptedTwsApi& c) { c.pnl_refusal = "TWS server version 126 has no P&L"; },
       "config error: Failed to start P&L stream: TWS server version 126 has no P&L"},
  };
  for (const auto& [script, error] : cases) {
    ScriptedConnect connect;
    script(*connect.client);
    const auto result = connect.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), error);
    EXPECT_EQ(connect.client.use_count(), 1) << error;
  }
}

// result->broker and the starter each hold the broker, so dropping the first leaves it alive, and
// destroying the starter without calling start frees both the broker and the client.
TEST(IbkrConnect, AStarterDroppedUncalledReleasesTheRecordAndTheConnection) {
  ScriptedConnect connect;
  auto result = connect.run();
  ASSERT_TRUE(result);
  std::weak_ptr<broker::Broker> record = result->broker;
  result->broker.reset();
  EXPECT_FALSE(record.expired()) << "the starter holds a second handle";
  { auto drop = std::move(result->starter); }
  EXPECT_TRUE(record.expired());
  EXPECT_EQ(connect.client.use_count(), 1);
}

// After start, events come through a channel; disconnect ends the threads, join waits for them,
// and the channel reports Closed only after every event is drained. Once the broker is reset, the
// test is the only holder of the client again.
TEST(IbkrConnect, TheStartedThreadsKeepTheStreamOpenUntilDisconnectAndThenReleaseEverything) {
  ScriptedConnect connect;
  connect.client->position_rows.replies = {tws::PositionEnd{}};
  auto result = connect.run();
  ASSERT_TRUE(result);
  auto started = std::move(result->starter).start();
  ASSERT_TRUE(started);
  // A scripted P&L subscription yields nothing, so only the other two threads run on.
  ASSERT_TRUE(connect.lines.wait_for("[ibkr] P&L stream thread exited", 5s));
  EXPECT_TRUE(std::holds_alternative<broker::event::Positions>(started->events.recv_for(5s).value()));
  result->broker->disconnect();
  started->thread.join();
  auto next = started->events.recv_for(5s);
  while (next) next = started->events.recv_for(5s);
  EXPECT_EQ(next.error(), broker::RecvError::Closed);
  result->broker.reset();
  EXPECT_EQ(connect.client.use_count(), 1);
}

// A second disconnect sets the flag again but only logs that the client is gone. A handle taken
// before disconnect keeps pointing at the client, while new lookups and get_positions fail.
TEST(IbkrBroker, DisconnectEmptiesTheSlotButHeldHandlesStayValid) {
  auto client = std::make_shared<ScriptedTwsApi>();
  CollectedLines lines;
  IbkrBroker broker(std::make_shared<std::atomic<bool>>(false), client, "DU1", lines.sink());
  auto held = broker.current_client();
  ASSERT_TRUE(held);
  broker.disconnect();
  broker.disconnect();
  EXPECT_TRUE(broker.shutdown_flag()->load());
  EXPECT_EQ(broker.current_client().error().text(), "config error: IBKR client disconnected");
  EXPECT_EQ(broker.get_positions().error().text(), "config error: IBKR client disconnected");
  EXPECT_EQ(held->get(), client.get());
  EXPECT_EQ(*lines.lines, (std::vector<std::string>{"[ibkr] disconnect: setting shutdown flag",
                                                    "[ibkr] disconnect: client dropped, subscriptions will unblock",
                                                    "[ibkr] disconnect: setting shutdown flag",
                                                    "[ibkr] disconnect: client already gone"}));
}

}  // namespace
}  // namespace kestrune::ibkr::testing
