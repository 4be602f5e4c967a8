/*
 * Checks the single line of text that each BrokerError factory gives: a fixed prefix for its kind
 * followed by the detail, except refused, whose text passes through unchanged.
 */
#include "broker/error.h"

#include <gtest/gtest.h>

namespace kestrune::broker {
namespace {

// The live account guard's optional flag is written as None, Some(false) or Some(true), and the
// rest of its sentence is identical in all three cases.
TEST(BrokerError, OneLineTexts) {
  const struct {
    BrokerError error;
    const char* text;
  } cases[] = {
      {BrokerError::config("No config loaded"), "config error: No config loaded"},
      {BrokerError::login("HTTP 401"), "login failed: HTTP 401"},
      {BrokerError::http("Short locate not supported"), "HTTP error: Short locate not supported"},
      {BrokerError::websocket("closed"), "WebSocket error: closed"},
      {BrokerError::from_ws_error("Connection reset by peer"), "WebSocket error: Connection reset by peer"},
      {BrokerError::json("expected value at line 1 column 1"), "JSON error: expected value at line 1 column 1"},
      {BrokerError::io("No such file or directory (os error 2)"), "IO error: No such file or directory (os error 2)"},
      {BrokerError::live_account_guard("unknown", std::nullopt),
       "live account guard: account unknown is not a paper account (paperMoney=None). Set allow_live = true to "
       "trade on live accounts."},
      {BrokerError::live_account_guard("7", false),
       "live account guard: account 7 is not a paper account (paperMoney=Some(false)). Set allow_live = true to "
       "trade on live accounts."},
      {BrokerError::live_account_guard("7", true),
       "live account guard: account 7 is not a paper account (paperMoney=Some(true)). Set allow_live = true to "
       "trade on live accounts."},
      {BrokerError::refused("entered at TWS, use TWS"), "entered at TWS, use TWS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
  }
  // from_ws_error must give the WebSocket kind as well as the same prefix as websocket(), which
  // the text comparison alone would not show.
  EXPECT_EQ(BrokerError::from_ws_error("x").kind(), BrokerError::Kind::WebSocket);
}

}  // namespace
}  // namespace kestrune::broker
