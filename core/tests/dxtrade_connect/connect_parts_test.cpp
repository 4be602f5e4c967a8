/*
 * Unit tests for the connect helpers that need no server. Each builds a state::AppState directly,
 * usually through the small factories below, and checks one decision or text. The decisions cover
 * carrying short-locate lists over a new socket, the live-account guard, the check that the switch
 * landed, and whether a new push socket is needed. The texts cover the user-settings JSON, the
 * stock-route lookup, base URL trimming and the account-switch log line.
 */
#include <gtest/gtest.h>

#include "dxtrade/connect/account_checks.h"
#include "dxtrade/connect/account_switch_drain.h"
#include "dxtrade/connect/default_stock_route.h"
#include "dxtrade/connect/dxtrade_session_setup.h"
#include "dxtrade/connect/push_socket_renewal.h"

namespace kestrune::dxtrade::connect {
namespace {

using broker::BrokerError;

// Leaving paper_money unset stands for an account whose paper flag the server did not send.
model::Account account(std::string id, std::optional<bool> paper_money) {
  model::Account result;
  result.id = std::move(id);
  result.paper_money = paper_money;
  return result;
}

// A state whose only filled field is current_account, which is all the guard, the switch check and
// the socket decision read here.
state::AppState with_current(std::optional<model::Account> current) {
  state::AppState state;
  state.current_account = std::move(current);
  return state;
}

model::ShortLocateRequest locate(std::string id) {
  model::ShortLocateRequest request;
  request.id = std::move(id);
  return request;
}

// Each saved list is applied on its own and only where the new state's list is empty. For example,
// new destinations {"LOC9"} with no requests keep LOC9 and take request "42" from the saved lists.
TEST(ShortLocateCarryOver, FillsOnlyTheListsTheNewSnapshotLacks) {
  struct Case {
    std::vector<std::string> new_destinations;
    std::vector<std::string> new_request_ids;
    std::vector<std::string> want_destinations;
    std::vector<std::string> want_request_ids;
  };
  const ShortLocateLists saved{{"LOC1", "LOC2"}, {locate("42")}};
  const std::vector<Case> cases = {
      {{}, {}, {"LOC1", "LOC2"}, {"42"}},
      {{"LOC9"}, {}, {"LOC9"}, {"42"}},
      {{}, {"7"}, {"LOC1", "LOC2"}, {"7"}},
      {{"LOC9"}, {"7"}, {"LOC9"}, {"7"}},
  };
  for (const auto& c : cases) {
    state::AppState state;
    state.short_locate_destinations = c.new_destinations;
    for (const auto& id : c.new_request_ids) state.short_locate_requests.push_back(locate(id));
    carry_over_short_locates(state, saved);
    std::vector<std::string> request_ids;
    for (const auto& request : state.short_locate_requests) request_ids.push_back(request.id);
    EXPECT_EQ(state.short_locate_destinations, c.want_destinations);
    EXPECT_EQ(request_ids, c.want_request_ids);
  }
}

// Carrying over empty saved lists into an empty state adds nothing.
TEST(ShortLocateCarryOver, EmptySavedListsLeaveTheStateEmpty) {
  state::AppState state;
  carry_over_short_locates(state, {});
  EXPECT_TRUE(state.short_locate_destinations.empty());
  EXPECT_TRUE(state.short_locate_requests.empty());
}

// Without allow_live, only an account with paper_money set to true passes. A missing account fails
// with id "unknown" and no flag, while a false or unknown flag fails with that account's id and
// flag. With allow_live every case passes, even when there is no current account.
TEST(LiveAccountGuard, PassesOnlyPaperAccountsUnlessLiveIsAllowed) {
  struct Case {
    std::optional<model::Account> current;
    bool allow_live;
    std::optional<BrokerError> error;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, BrokerError::live_account_guard("unknown", std::nullopt)},
      {account("10001", true), false, std::nullopt},
      {account("20002", false), false, BrokerError::live_account_guard("20002", false)},
      {account("30003", std::nullopt), false, BrokerError::live_account_guard("30003", std::nullopt)},
      {std::nullopt, true, std::nullopt},
      {account("20002", false), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = check_live_account_guard(with_current(c.current), c.allow_live);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result) << result.error().text();
    }
  }
}

// The error is a BrokerError::http, whose text starts with "HTTP error: ". It names the current
// account, or says "no account" when there is none.
TEST(SwitchedAccountCheck, FailsWhenTheSessionIsOnAnotherAccountOrNone) {
  EXPECT_TRUE(check_switched_to(with_current(account("20002", false)), "20002"));

  const auto other = check_switched_to(with_current(account("10001", true)), "20002");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text(),
            "HTTP error: the server did not switch the session to the configured account 20002; it is on account "
            "10001");

  const auto none = check_switched_to(with_current(std::nullopt), "20002");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(),
            "HTTP error: the server did not switch the session to the configured account 20002; it is on no account");
}

// Keys come out in byte order ("body" before "type") with no spaces. The setting key is
// "DEFAULT_ORDER_ROUTE_", then the account id, then " STOCK".
TEST(UserSettingsTexts, AreCompactJsonWithKeysInByteOrder) {
  const std::string key = stock_route_setting_key("10001");
  EXPECT_EQ(key, "DEFAULT_ORDER_ROUTE_10001 STOCK");
  EXPECT_EQ(save_user_settings_message(key, "SMART"),
            R"({"body":{"settings":{"DEFAULT_ORDER_ROUTE_10001 STOCK":"SMART"}},"type":"SAVE_USER_SETTINGS"})");
  EXPECT_EQ(user_settings_body(key, "SMART"), R"({"settings":{"DEFAULT_ORDER_ROUTE_10001 STOCK":"SMART"}})");
  // Ids and routes come from the server: they stay inside their strings.
  EXPECT_EQ(user_settings_body(stock_route_setting_key("a\"b"), "R\\1"),
            R"({"settings":{"DEFAULT_ORDER_ROUTE_a\"b STOCK":"R\\1"}})");
}

// default_routes maps an account id to routes by asset class. Only the "STOCK" route counts, so an
// account with only OPTION, or an unknown account, gives nothing.
TEST(StockRouteLookup, TakesTheStockRouteOfTheAccountOnly) {
  state::AppState state;
  state.default_routes = {{"10001", {{"STOCK", "ARCA"}, {"OPTION", "CBOE"}}}, {"20002", {{"OPTION", "CBOE"}}}};
  EXPECT_EQ(stock_route_of(state, "10001"), "ARCA");
  EXPECT_EQ(stock_route_of(state, "20002"), std::nullopt);
  EXPECT_EQ(stock_route_of(state, "30003"), std::nullopt);
}

// Every trailing slash is stripped, so a URL made only of slashes becomes empty, while slashes
// inside the path stay.
TEST(ConnectTexts, BaseUrlLosesEveryTrailingSlash) {
  EXPECT_EQ(trim_base_url("https://trade.example.com///"), "https://trade.example.com");
  EXPECT_EQ(trim_base_url("https://trade.example.com/web/"), "https://trade.example.com/web");
  EXPECT_EQ(trim_base_url("https://trade.example.com"), "https://trade.example.com");
  EXPECT_EQ(trim_base_url("///"), "");
}

TEST(ConnectTexts, AccountSwitchLineShowsTheCurrentAccountInDebugForm) {
  EXPECT_EQ(format_account_switch_line("20002", "10001", true),
            R"([connect] Account switch: target=20002, current=Some("10001"), needs_new_ws=true)");
  EXPECT_EQ(format_account_switch_line("20002", std::nullopt, true),
            "[connect] Account switch: target=20002, current=None, needs_new_ws=true");
  // The target may be the snapshot's account id, server text.
  EXPECT_EQ(format_account_switch_line("2\n[x]\x1b[2J", "2\n[x]\x1b[2J", false),
            R"([connect] Account switch: target=2\n[x]\u{1b}[2J, current=Some("2\n[x]\u{1b}[2J"), needs_new_ws=false)");
  // A new push socket is needed unless the session is already on the target account, and having no
  // current account counts as being on another one.
  EXPECT_FALSE(needs_new_push_socket(with_current(account("20002", false)), "20002"));
  EXPECT_TRUE(needs_new_push_socket(with_current(account("10001", true)), "20002"));
  EXPECT_TRUE(needs_new_push_socket(with_current(std::nullopt), "20002"));
}

}  // namespace
}  // namespace kestrune::dxtrade::connect
