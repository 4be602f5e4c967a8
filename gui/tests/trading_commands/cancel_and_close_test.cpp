/*
 * Checks the cancel_order and close_position commands through the trading fixture: which
 * preconditions each needs before it reaches the broker, how the broker's reply text or error
 * becomes the command's answer, and which arguments reach the broker. cancel_order needs a
 * connection and a current account with a non-empty id, while close_position needs only the
 * connection.
 */
#include <gtest/gtest.h>

#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using CancelOrder = TradingFixture;
using ClosePosition = TradingFixture;

TEST_F(CancelOrder, NeedsTheBrokerFirstAndThenTheCurrentAccount) {
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "Not connected");
  hold({});
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "Not connected");

  connect();
  // Connected, but with no application state at all, and then with a state that has no current
  // account.
  gui->state.store(std::nullopt);
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "No account ID available");
  gui->state.store(state::AppState{});
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "No account ID available");
  // An empty id names no account: nothing is cancelled for it.
  gui->state.with([](std::optional<state::AppState>& held) { held->current_account.emplace().id = ""; });
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "No account ID available");
  // None of the refused calls got as far as the broker.
  EXPECT_TRUE(broker->calls().empty());
}

TEST_F(CancelOrder, HandsTheIdOverAsReceivedAndAnswersTheBrokersText) {
  hold({});
  connect();
  broker->script().cancel_order.then(std::string("{\"ok\":\"ca\\\"ncelled\"}\n"));
  // The broker's text comes back as a JSON string, with its escapes and trailing newline kept, and
  // the id is passed with its spaces untouched.
  EXPECT_EQ(outcome_of("cancel_order", R"({"orderChainId":" c-9 "})"),
            CommandOutcome(R"("{\"ok\":\"ca\\\"ncelled\"}\n")"));
  broker->script().cancel_order.then(std::unexpected(broker::BrokerError::http("Cancel rejected: HTTP 404 gone")));
  EXPECT_EQ(error_of("cancel_order", R"({"orderChainId":"C9"})"), "HTTP error: Cancel rejected: HTTP 404 gone");
  // Both calls reached the broker with account A1 and the ids exactly as sent, and the one that
  // failed is recorded too.
  EXPECT_EQ(broker->calls(),
            (std::vector<std::string>{R"(cancel_order("A1", " c-9 "))", R"(cancel_order("A1", "C9"))"}));
}

TEST_F(ClosePosition, NeedsOnlyTheBroker) {
  EXPECT_EQ(error_of("close_position", R"({"positionCode":"PC-1","symbol":"aapl"})"), "Not connected");
  connect();
  EXPECT_EQ(outcome_of("close_position", R"({"positionCode":"PC-1","symbol":"aapl"})"),
            CommandOutcome("\"fake: position closed\""));
  broker->script().close_position.then(
      std::unexpected(broker::BrokerError::config("Use close_symbol_position for aapl instead")));
  EXPECT_EQ(error_of("close_position", R"({"positionCode":"PC-1","symbol":"aapl"})"),
            "config error: Use close_symbol_position for aapl instead");
  // The symbol reaches the broker in lower case, as given.
  EXPECT_EQ(broker->calls().front(), R"(close_position("PC-1", "aapl"))");

  // An exception thrown inside the broker call comes back as a join error carrying its message,
  // instead of being raised into the test.
  broker->throw_from("close_position", "lost");
  EXPECT_EQ(error_of("close_position", R"({"positionCode":"PC-1","symbol":"aapl"})"),
            "Task join error: the job failed with an exception: lost");
}

}  // namespace
}  // namespace kestrune::app
