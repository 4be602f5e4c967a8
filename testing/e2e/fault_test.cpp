// The program meeting faults, by keys only, checked in what the page shows to a screen
// reader and in pictures: a login answered with a broken body and an order answered 500,
// the P&L of a closing order, a refused live account, a locate request answered 500, a
// push channel the server drops, and a kill in the middle of an order burst.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "order_log_rows.h"
#include "page_text.h"
#include "polling.h"
#include "trading_session.h"

namespace kestrune::e2e {
namespace {

using nlohmann::json;

constexpr std::string_view fault_hotkeys = R"([[hotkeys]]
key = "F2"
action = "limit_buy"
quantity = 3.0
price_offset = 5.0

[[hotkeys]]
key = "F4"
action = "close_position"
price_offset = 5.0
)";

constexpr std::string_view paper_account = "10002";
constexpr std::string_view live_account = "10003";

// The quick market of the other runs, listing a second paper account and a live one.
demo_market::DemoMarketSettings market_with_more_accounts() {
  return {
      .tick_interval = 100ms,
      .fill_delay = 300ms,
      .locate_quote_delay = 300ms,
      .more_accounts = {{std::string(paper_account), "DEMO-2", true}, {std::string(live_account), "LIVE-3", false}}};
}

// A price as the page writes it, or with `sign` a P&L: two decimals.
std::string two_decimals(double value, bool sign = false) {
  char text[64];
  std::snprintf(text, sizeof text, sign ? "%+.2f" : "%.2f", value);
  return text;
}

class Faults : public ::testing::Test {
 protected:
  Faults() : session(market_with_more_accounts()) {}

  void SetUp() override {
    session.write_config(session.config_with_login(fault_hotkeys));
    ASSERT_TRUE(session.start_program()) << session.failure();
    ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
  }

  const ProgramWindow& window() { return session.window(); }

  // Presses "c" until the platform has seen `count` logins.
  bool connect_attempt(std::size_t count) {
    return eventually(
        [&] {
          window().press("c");
          return eventually([&] { return session.requests_to("/api/auth/login").size() >= count; }, 3s);
        },
        hang_limit);
  }

  std::vector<json> order_requests() {
    std::vector<json> bodies;
    for (const auto& request : session.requests_to("/api/orders/single")) bodies.push_back(json::parse(request.body));
    return bodies;
  }

  // Presses `key` until one more order request goes out (nothing goes out before a quote).
  bool press_for_one_order(const std::string& key) {
    const std::size_t before = order_requests().size();
    const bool sent = eventually(
        [&] {
          window().press(key);
          return eventually([&] { return order_requests().size() > before; }, 5s);
        },
        hang_limit);
    return sent && order_requests().size() == before + 1;
  }

  // Waits until the page's text satisfies `holds`; the last text read stays in `page`.
  bool page_until(const std::function<bool(const std::string&)>& holds, std::chrono::milliseconds limit = hang_limit) {
    return eventually(
        [&] {
          page = page_text(session.program().pid());
          return holds(page);
        },
        limit);
  }
  bool page_shows(std::string_view text) {
    return page_until([&](const std::string& now) { return shows(now, text); });
  }
  bool page_has_line(std::string_view line) {
    return page_until([&](const std::string& now) { return has_line(now, line); });
  }

  std::vector<OrderLogRow> logged() { return order_log_rows(session.config_folder() / "orders.db"); }

  std::size_t final_rows() {
    const auto rows = logged();
    return std::count_if(rows.begin(), rows.end(), [](const OrderLogRow& row) { return row.final_status; });
  }

  TradingSession session;
  std::string page;
};

TEST_F(Faults, FailedCallsLeaveThePageWorkingAClosingOrderShowsItsPnlAndALiveAccountIsBlocked) {
  // A login answered with a broken body fails the connect: the page stays disconnected,
  // and the next press connects.
  session.fake().reply_once("POST", "/api/auth/login", fake_dxtrade::FakeReply::json(R"({"sessionToken": )"));
  ASSERT_TRUE(connect_attempt(1)) << session.failure();
  ASSERT_TRUE(page_has_line("Connect")) << page << session.failure();
  EXPECT_FALSE(shows(page, "SEND")) << page;
  window().save_picture("login_answered_broken");
  ASSERT_TRUE(connect_attempt(2)) << session.failure();
  ASSERT_TRUE(page_has_line("Disconnect")) << page << session.failure();

  // An order answered 500 is not in the table, and the next one goes through.
  ASSERT_TRUE(session.enter_symbol("b", "GME")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  session.fake().reply_once("POST", "/api/orders/single",
                            fake_dxtrade::FakeReply::json(R"({"message":"Internal trouble"})", 500));
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  window().save_picture("order_answered_500");
  ASSERT_TRUE(page_shows("No orders this session")) << page;
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  ASSERT_TRUE(eventually([&] { return final_rows() == 1; }, hang_limit)) << session.failure();

  // The position closes with a sell once the page holds it; its row shows the P&L of the
  // two fills, first in first out, and the opening row none.
  ASSERT_TRUE(page_shows("GME\t3.0\t")) << page;
  ASSERT_TRUE(press_for_one_order("F4")) << session.failure();
  ASSERT_TRUE(eventually([&] { return final_rows() == 2; }, hang_limit)) << order_requests().back().dump();
  std::optional<double> bought;
  std::optional<double> sold;
  for (const auto& row : logged()) {
    if (!row.final_status) continue;
    ASSERT_EQ(row.status, "FILLED") << row.order_id;
    (row.side == "BUY" ? bought : sold) = row.average_price;
  }
  ASSERT_TRUE(bought && sold);
  const std::string pnl = two_decimals((*sold - *bought) * 3.0, true);
  // The tables are redrawn at every update: a row read in the middle of one can be cut short.
  const std::string sell_row = "GME\tSELL\tLIMIT\t3.0\t";
  const std::string sell_fill = "\t" + two_decimals(*sold) + "\t" + pnl + "\tFILLED";
  const std::string buy_row = "GME\tBUY\tLIMIT\t3.0\t";
  const std::string buy_fill = "\t" + two_decimals(*bought) + "\t--\tFILLED";
  EXPECT_TRUE(page_until([&](const std::string& now) {
    return !line_with(now, {sell_row, sell_fill}).empty() && !line_with(now, {buy_row, buy_fill}).empty();
  })) << pnl
      << "\n"
      << page;
  window().save_picture("closing_order_pnl");

  // The account list is just before the symbol field: Down picks the paper account, and
  // the next order goes to it.
  const auto switches_to = [&](std::string_view account) {
    const auto switches = session.requests_to("/api/accounts/switch");
    return std::count_if(switches.begin(), switches.end(), [&](const fake_dxtrade::FakeRequest& request) {
      return request.target.ends_with("accountId=" + std::string(account));
    });
  };
  ASSERT_TRUE(session.focus_account_list()) << session.failure();
  window().press("Down");
  ASSERT_TRUE(eventually([&] { return switches_to(paper_account) == 1; }, hang_limit)) << session.failure();
  // Out of the list past the symbol field: a letter in the list would pick an entry.
  ASSERT_TRUE(session.press_to_focus("Tab Tab", "ob-buy")) << session.failure();
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  EXPECT_EQ(order_requests().back()["accountId"], paper_account);

  // The live account, last in the list, is refused: the platform hears nothing of it, the
  // list shows a paper account again and orders still go to the paper account. The list is
  // read once the order has gone out: End reached the page before the order's key did.
  ASSERT_TRUE(session.focus_account_list()) << session.failure();
  window().press("End");
  ASSERT_TRUE(session.press_to_focus("Tab Tab", "ob-buy")) << session.failure();
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  ASSERT_TRUE(page_until([](const std::string& now) {
    return shows(now, "\u00b7 Paper\n") && !has_line(now, "10003 \u00b7 LIVE-3 \u00b7 Live");
  })) << page;
  window().save_picture("live_account_blocked");
  EXPECT_EQ(order_requests().back()["accountId"], paper_account);
  EXPECT_EQ(switches_to(paper_account), 1);
  for (const auto& request : session.fake().requests()) {
    EXPECT_EQ(request.target.find(live_account), std::string::npos) << request.target;
    EXPECT_EQ(request.body.find(live_account), std::string::npos) << request.body;
  }
}

TEST_F(Faults, ALocateAnswered500ShowsItsErrorAndAPushChannelDroppedByTheServerShowsDisconnected) {
  ASSERT_TRUE(connect_attempt(1)) << session.failure();
  ASSERT_TRUE(page_has_line("Disconnect")) << page << session.failure();

  session.fake().reply_once("POST", "/api/shortlocate/issue",
                            fake_dxtrade::FakeReply::json(R"({"message":"Locate desk down"})", 500));
  ASSERT_TRUE(session.request_locate("gme")) << session.failure();
  ASSERT_TRUE(page_shows("Error: ")) << page;
  EXPECT_TRUE(shows(line_with(page, {"Error: "}), "Locate desk down")) << page;
  window().save_picture("locate_answered_500");
  ASSERT_TRUE(session.focus_reaches("loc-symbol")) << session.failure();
  window().press("Return");
  ASSERT_TRUE(page_shows("Locate requested for GME")) << page << session.failure();
  EXPECT_EQ(session.requests_to("/api/shortlocate/issue").size(), 2u);

  // The server drops the push channel: no connected look over the dead stream.
  ASSERT_TRUE(page_shows("SEND")) << page;
  const auto channel = session.fake().push_connection(0);
  ASSERT_NE(channel, nullptr);
  channel->send(fake_dxtrade::FakePushScript().reset());
  ASSERT_TRUE(page_has_line("Connect")) << page << session.failure();
  EXPECT_FALSE(shows(page, "SEND")) << page;
  EXPECT_TRUE(shows(page, "No open positions")) << page;
  window().save_picture("push_channel_dropped");

  // The program runs on and connects again.
  EXPECT_FALSE(session.program().wait_for(0ms).has_value());
  ASSERT_TRUE(connect_attempt(2)) << session.failure();
  ASSERT_TRUE(page_has_line("Disconnect")) << page << session.failure();
  EXPECT_NE(session.fake().push_connection(1), nullptr);
}

// PRAGMA integrity_check of the file, opened as any SQLite client opens it.
std::string integrity_of(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> connection(raw, sqlite3_close);
  if (opened != SQLITE_OK) return "cannot open: " + std::string(sqlite3_errmsg(raw));
  sqlite3_busy_timeout(raw, 5'000);
  std::string result;
  const auto collect = [](void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) += values[0] == nullptr ? "" : values[0];
    return 0;
  };
  char* error = nullptr;
  if (sqlite3_exec(raw, "PRAGMA integrity_check", collect, &result, &error) != SQLITE_OK) {
    result = "failed: " + std::string(error == nullptr ? "" : error);
    sqlite3_free(error);
  }
  return result;
}

TEST_F(Faults, KilledInTheMiddleOfAnOrderBurstLeavesAnIntactLogAndStartsAgain) {
  ASSERT_TRUE(connect_attempt(1)) << session.failure();
  ASSERT_TRUE(session.enter_symbol("b", "GME")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();

  // Twenty presses, and the kill once a few of their orders reached the platform and the
  // log holds a row of the burst.
  std::thread burst([&] { window().press("F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2 F2"); });
  const bool logging = eventually([&] { return order_requests().size() >= 5 && logged().size() >= 3; }, hang_limit);
  ::kill(session.program().pid(), SIGKILL);
  burst.join();
  ASSERT_TRUE(logging) << session.failure();
  EXPECT_EQ(session.program().wait_for(hang_limit), 128 + SIGKILL);
  const std::size_t placed = order_requests().size();
  EXPECT_GT(placed, 1u);

  const auto database = session.config_folder() / "orders.db";
  EXPECT_EQ(integrity_of(database), "ok");
  // Each order id is one the platform gave, each row one of the two versions it pushed.
  const auto rows = logged();
  ASSERT_GE(rows.size(), 3u);
  for (const auto& row : rows) {
    const long long id = std::stoll(row.order_id);
    EXPECT_TRUE(id >= 1001 && id < 1001 + static_cast<long long>(placed)) << row.order_id;
    EXPECT_EQ(row.instrument, "GME") << row.order_id;
    EXPECT_EQ(row.side, "BUY") << row.order_id;
    EXPECT_EQ(row.quantity, 3.0) << row.order_id;
    const bool working = row.version == 1 && row.status == "WORKING" && !row.final_status;
    const bool filled = row.version == 2 && row.status == "FILLED" && row.final_status;
    EXPECT_TRUE(working || filled) << row.order_id << " v" << row.version << " " << row.status;
  }

  // The same folder starts again: it connects, and its next order is logged beside the old rows.
  ASSERT_TRUE(session.start_program()) << session.failure();
  ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
  ASSERT_TRUE(connect_attempt(2)) << session.failure();
  // Its snapshot shows every order of the burst filled by now, and the log takes those
  // fills too, also the ones the killed run never wrote.
  EXPECT_TRUE(eventually(
      [&] {
        const auto now_logged = logged();
        for (long long id = 1001; id < 1001 + static_cast<long long>(placed); ++id) {
          const auto filled = [&](const OrderLogRow& row) {
            return row.order_id == std::to_string(id) && row.final_status;
          };
          if (std::none_of(now_logged.begin(), now_logged.end(), filled)) return false;
        }
        return true;
      },
      hang_limit))
      << session.failure();
  // The platform has had this symbol's quotes asked for already: the page shows when it
  // has taken the symbol.
  ASSERT_TRUE(session.type_symbol_until("b", "gme", [&] {
    return page_until([](const std::string& now) { return has_line(now, "gme") && shows(now, " / "); }, 4s);
  })) << page;
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  const std::string newest = std::to_string(1000 + order_requests().size());
  ASSERT_TRUE(eventually(
      [&] {
        const auto now = logged();
        return std::any_of(now.begin(), now.end(), [&](const OrderLogRow& row) { return row.order_id == newest; });
      },
      hang_limit))
      << session.failure();
  EXPECT_EQ(integrity_of(database), "ok");
  ASSERT_TRUE(page_shows("GME\tBUY\tLIMIT\t3.0")) << page;
  window().save_picture("started_again_after_kill");
}

}  // namespace
}  // namespace kestrune::e2e
