// Trading through IBKR as a user does, by keys only, against the fake TWS: the dialog moves
// the settings to IBKR and connecting shows the account; orders from the order bar and from
// a hotkey reach TWS, work and fill; a working order is cancelled from its row, one entered
// at TWS offers no Cancel; positions close by hotkeys; only paper accounts can be switched
// to; a dropped TWS connection leaves the program running and ready to connect again; and at
// the end the window closes with status 0 and orders.db holds every version TWS reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ibkr_session.h"
#include "order_log_rows.h"
#include "page_text.h"
#include "polling.h"
#include "press_spacing.h"
#include "status_line.h"

namespace kestrune::e2e {
namespace {

constexpr std::string_view paper = "DU111111";
constexpr std::string_view other_paper = "DU222222";
constexpr std::string_view live = "U3333333";

fake_tws::FakePosition position(std::string_view account, std::int64_t con_id, std::string symbol,
                                std::string quantity) {
  fake_tws::FakePosition row;
  row.account = account;
  row.con_id = con_id;
  row.symbol = std::move(symbol);
  row.exchange = "NASDAQ";
  row.position = std::move(quantity);
  row.average_cost = "150.25";
  return row;
}

fake_tws::FakeSymbolSample sample(std::int64_t con_id, std::string symbol, std::string description) {
  fake_tws::FakeSymbolSample match;
  match.con_id = con_id;
  match.symbol = std::move(symbol);
  match.primary_exchange = "NASDAQ";
  match.description = std::move(description);
  return match;
}

// Two paper accounts and a live one, each paper account holding one position.
fake_tws::FakeData paper_and_live_accounts() {
  fake_tws::FakeData data;
  data.accounts = {std::string(paper), std::string(other_paper), std::string(live)};
  data.next_order_id = 100;
  data.positions = {position(paper, 265598, "AAPL", "100"), position(other_paper, 272093, "MSFT", "20")};
  data.account_summary = {{std::string(paper), "NetLiquidation", "100000.50", "USD"},
                          {std::string(paper), "BuyingPower", "400002.00", "USD"},
                          {std::string(other_paper), "NetLiquidation", "52000.00", "USD"}};
  data.pnl = {"12.5", "3", "-1"};
  data.symbol_samples = {sample(265598, "AAPL", "APPLE INC"), sample(272093, "MSFT", "MICROSOFT CORP")};
  return data;
}

// Without quotes from IBKR only market orders go out by hotkey; closes go at market too.
constexpr std::string_view ibkr_trading_hotkeys = R"([[hotkeys]]
key = "F3"
action = "close_half"

[[hotkeys]]
key = "F4"
action = "close_position"

[[hotkeys]]
key = "F5"
action = "market_buy"
quantity = 3.0
)";

// What a PLACE_ORDER frame asks for; the limit price only of a limit order.
struct SentOrder {
  std::string symbol;
  std::string action;
  double quantity = 0;
  std::string order_type;
  std::optional<double> limit_price;
  std::string account;
  bool operator==(const SentOrder&) const = default;
};

void PrintTo(const SentOrder& order, std::ostream* out) {
  *out << order.account << ": " << order.action << " " << order.quantity << " " << order.symbol << " "
       << order.order_type;
  if (order.limit_price) *out << " " << *order.limit_price;
}

SentOrder sent(const fake_tws::FakeOrder& order) {
  return {order.symbol,
          order.action,
          std::stod(order.quantity),
          order.order_type,
          order.order_type == "LMT" ? std::optional(std::stod(order.limit_price)) : std::nullopt,
          order.account};
}

class IbkrTrading : public ::testing::Test {
 protected:
  explicit IbkrTrading(fake_tws::FakeData data = paper_and_live_accounts()) : session(std::move(data)) {}

  // Settings naming the fake TWS with the hotkeys, the program started and connected.
  void start_connected(int client_id, std::string_view hotkeys = ibkr_trading_hotkeys) {
    session.write_config(session.config_for_tws(client_id, hotkeys));
    ASSERT_TRUE(session.start_program()) << session.failure();
    ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
    ASSERT_TRUE(session.connect()) << session.failure();
  }

  // The ids of the orders placed so far, in the order they were placed.
  std::vector<std::string> placed_ids() {
    std::vector<std::string> ids;
    for (const auto& order : session.fake().placed_orders()) ids.push_back(std::to_string(order.order_id));
    return ids;
  }

  std::vector<SentOrder> placed() {
    std::vector<SentOrder> orders;
    for (const auto& order : session.fake().placed_orders()) orders.push_back(sent(order));
    return orders;
  }

  // Presses a trading hotkey until one more order reaches TWS: the page acts on it only
  // once it holds what the order needs.
  bool press_for_one_order(const std::string& key) {
    const std::size_t before = placed().size();
    return session.press_until(
               key, [&] { return placed().size() > before; }, 5s) &&
           placed().size() == before + 1;
  }

  // The statuses of every version orders.db holds, by order id, oldest first.
  std::map<std::string, std::vector<std::string>> logged_versions() {
    std::map<std::string, std::vector<std::string>> versions;
    for (const auto& row : order_log_rows(session.config_folder() / "orders.db")) {
      versions[row.order_id].push_back(row.status);
    }
    return versions;
  }

  bool logged_last(const std::string& order_id, const std::string& status) {
    return eventually(
        [&] {
          const auto versions = logged_versions();
          const auto found = versions.find(order_id);
          return found != versions.end() && found->second.back() == status;
        },
        hang_limit);
  }

  // The picture of a key moment, once the page has drawn it.
  void picture(const std::string& name) {
    EXPECT_TRUE(session.window().holds_still(300ms, hang_limit)) << name;
    session.window().save_picture(name);
  }

  IbkrSession session;
};

TEST_F(IbkrTrading, ConfiguredInTheDialogOrdersFillAndCancelAndEveryVersionIsLogged) {
  // Settings of a dxTrade platform with the hotkeys: the user moves them to IBKR.
  session.write_config("[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"https://platform.invalid\"\n\n" +
                       std::string(ibkr_trading_hotkeys));
  ASSERT_TRUE(session.start_program()) << session.failure();
  ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();

  // The dialog opens on the address field; the broker choice is the field before it, and
  // Down on it picks IBKR, whose fields follow: gateway address, then client id.
  ASSERT_TRUE(session.press_to_focus("Escape", "cfg-url")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("shift+Tab", "cfg-broker")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Down Tab", "cfg-gateway")) << session.failure();
  session.window().press("ctrl+a");
  session.window().type(session.fake().address());
  ASSERT_TRUE(session.press_to_focus("Tab", "cfg-client-id")) << session.failure();
  session.window().press("ctrl+a");
  session.window().type("31");
  picture("ibkr_configure_dialog_filled");
  session.window().press("Return");

  ASSERT_TRUE(
      eventually([&] { return session.config_text().find("broker_type = \"ibkr\"") != std::string::npos; }, hang_limit))
      << session.config_text() << session.failure();
  ASSERT_TRUE(session.settings_dialog_closes()) << session.failure();
  const std::string config = session.config_text();
  EXPECT_NE(config.find("gateway_address = \"" + session.fake().address() + "\""), std::string::npos) << config;
  EXPECT_NE(config.find("client_id = 31"), std::string::npos) << config;
  EXPECT_EQ(config.find("password"), std::string::npos) << config;
  EXPECT_NE(config.find("key = \"F5\""), std::string::npos) << config;

  // The handshake, the API started with the configured client id (the program's first
  // attempt), then the account's positions, summary, open orders and P&L.
  ASSERT_TRUE(session.connect()) << session.failure();
  ASSERT_TRUE(eventually([&] { return session.received_count("92") == 1; }, hang_limit)) << session.failure();
  const auto frames = session.fake().received();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().at(0), "API");
  EXPECT_EQ(session.fake().received_with_id("71").at(0).at(2), "31");
  for (const char* request : {"61", "62", "16"}) EXPECT_GE(session.received_count(request), 1u) << request;
  EXPECT_EQ(session.fake().received_with_id("92").at(0).at(2), paper);

  // The account, its AAPL position and the symbol typed into the order bar.
  ASSERT_TRUE(session.enter_symbol("b", "AAPL")) << session.failure();
  picture("ibkr_connected_account_and_positions");

  ASSERT_TRUE(session.send_limit_order_from_the_bar("7", "150.5")) << session.failure();
  ASSERT_TRUE(eventually([&] { return placed().size() == 1; }, hang_limit)) << session.failure();
  EXPECT_EQ(placed()[0], (SentOrder{"AAPL", "BUY", 7, "LMT", 150.5, std::string(paper)}));
  // From the send button, outside the form fields, where hotkeys act.
  ASSERT_TRUE(press_for_one_order("F5")) << session.failure();
  EXPECT_EQ(placed()[1], (SentOrder{"AAPL", "BUY", 3, "MKT", std::nullopt, std::string(paper)}));

  // Requests share the id sequence with orders, so the ids depend on what was asked before.
  const auto ids = placed_ids();
  const std::string first = ids.at(0), second = ids.at(1);
  ASSERT_TRUE(logged_last(first, "WORKING")) << session.failure();
  ASSERT_TRUE(logged_last(second, "WORKING")) << session.failure();
  ASSERT_TRUE(session.fake().fill_order(std::stoll(first), "150.5"));
  ASSERT_TRUE(session.fake().fill_order(std::stoll(second), "150.45"));
  ASSERT_TRUE(logged_last(first, "FILLED")) << session.failure();
  ASSERT_TRUE(logged_last(second, "FILLED")) << session.failure();
  picture("ibkr_orders_filled");

  // A third order far below the market stays working.
  session.window().press("b");
  ASSERT_TRUE(session.send_limit_order_from_the_bar("5", "120")) << session.failure();
  ASSERT_TRUE(eventually([&] { return placed().size() == 3; }, hang_limit)) << session.failure();
  const std::string third = placed_ids().at(2);
  ASSERT_TRUE(logged_last(third, "WORKING")) << session.failure();

  // From the symbol field the row buttons follow the order bar's fields: the AAPL
  // position's Close, then the working order's Cancel (filled orders have none).
  ASSERT_TRUE(session.press_to_focus("b Tab Tab Tab Tab Tab Tab Tab Tab Tab", "Cancel")) << session.failure();
  picture("ibkr_cancel_button_focused");
  session.window().press("Return");
  ASSERT_TRUE(eventually([&] { return session.received_count("4") == 1; }, hang_limit)) << session.failure();
  EXPECT_EQ(session.fake().received_with_id("4").at(0).at(2), third);
  ASSERT_TRUE(logged_last(third, "CANCELLED")) << session.failure();
  EXPECT_EQ(placed().size(), 3u);

  // Disconnect, then Ctrl+W: the process ends with 0 after the order log's last write.
  EXPECT_EQ(session.disconnect_and_close_window(), 0) << session.failure();

  // Each report of TWS is a version: the acknowledgement's open order and "Submitted"
  // status, then the fill's open order (still paired with "Submitted") and "Filled"
  // status, or the cancel's "Cancelled" status.
  const std::vector<std::string> filled{"WORKING", "WORKING", "WORKING", "FILLED"};
  EXPECT_EQ(logged_versions(), (std::map<std::string, std::vector<std::string>>{
                                   {first, filled}, {second, filled}, {third, {"WORKING", "WORKING", "CANCELLED"}}}));
}

TEST_F(IbkrTrading, HotkeysClosePositionsAndOnlyPaperAccountsCanBeSwitchedTo) {
  ASSERT_NO_FATAL_FAILURE(start_connected(7));
  ASSERT_TRUE(session.enter_symbol("s", "AAPL")) << session.failure();
  // Out of the symbol field onto the side button: hotkeys act only outside form fields.
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();

  // Without a quote the closes go at market. TWS still reports the 100 shares held, but the
  // half close still works: the whole close sells only the other half.
  ASSERT_TRUE(press_for_one_order("F3")) << session.failure();
  EXPECT_EQ(placed()[0], (SentOrder{"AAPL", "SELL", 50, "MKT", std::nullopt, std::string(paper)}));
  ASSERT_TRUE(press_for_one_order("F4")) << session.failure();
  EXPECT_EQ(placed()[1], (SentOrder{"AAPL", "SELL", 50, "MKT", std::nullopt, std::string(paper)}));
  picture("ibkr_position_closing");

  // This account holds no MSFT: closing it is refused before anything goes to TWS.
  ASSERT_TRUE(session.enter_symbol("b", "MSFT")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  session.window().press("F4");
  const pid_t program = session.program().pid();
  ASSERT_TRUE(eventually([&] { return status_line_shows_whole(program, "Error: No position found for MSFT"); }, hang_limit))
      << session.failure();
  picture("ibkr_close_without_position");

  // Down in the account list picks the next account, the paper DU222222, which becomes the
  // account shown and is refreshed from TWS.
  const std::size_t refreshes = session.received_count("16");
  ASSERT_TRUE(session.focus_account_list()) << session.failure();
  session.window().press("Down");
  ASSERT_TRUE(eventually([&] { return session.received_count("16") > refreshes; }, hang_limit)) << session.failure();
  picture("ibkr_switched_to_paper_account");

  // Typing its first letter picks the live U3333333, which is blocked: the page says so
  // and nothing is refreshed for it.
  const std::size_t after_switch = session.received_count("16");
  ASSERT_TRUE(session.focus_reaches("account-select")) << session.failure();
  session.window().press("u");
  std::string page;
  ASSERT_TRUE(eventually(
      [&] {
        page = page_text(program);
        return !line_with(page, {live}).empty();
      },
      hang_limit))
      << page << session.failure();
  picture("ibkr_live_account_blocked");

  // Back past the symbol field (MSFT still typed) onto the side button: the close now
  // sells the paper account's MSFT, the one order since the refused close.
  ASSERT_TRUE(session.press_to_focus("Tab Tab", "ob-buy")) << session.failure();
  ASSERT_TRUE(press_for_one_order("F4")) << session.failure();
  ASSERT_EQ(placed().size(), 3u);
  EXPECT_EQ(placed()[2], (SentOrder{"MSFT", "SELL", 20, "MKT", std::nullopt, std::string(other_paper)}));
  EXPECT_EQ(session.received_count("16"), after_switch);
}

TEST_F(IbkrTrading, TwsDroppingTheConnectionShowsItLostAndConnectingAgainWorks) {
  ASSERT_NO_FATAL_FAILURE(start_connected(7));
  ASSERT_TRUE(eventually([&] { return session.received_count("92") == 1; }, hang_limit)) << session.failure();
  ASSERT_TRUE(session.enter_symbol("b", "AAPL")) << session.failure();

  // The closed connection ends the event stream: the program marks itself disconnected and
  // keeps running.
  session.fake().disconnect_all();
  ASSERT_TRUE(eventually(
      [&] { return session.program().standard_error().find("[gui-ws] event stream ended") != std::string::npos; }, hang_limit))
      << session.failure();
  EXPECT_FALSE(session.program().wait_for(0ms).has_value());
  picture("ibkr_tws_dropped");

  // Out of the symbol field and connect again: a new API start, with the next client id.
  session.window().press("Tab");
  ASSERT_TRUE(session.connect()) << session.failure();
  EXPECT_EQ(session.fake().received_with_id("71").back().at(2), "8");
  ASSERT_TRUE(eventually([&] { return session.received_count("92") == 2; }, hang_limit)) << session.failure();
  ASSERT_TRUE(session.enter_symbol("b", "MSFT")) << session.failure();
  picture("ibkr_connected_again");
}

// The close key pressed twice in quick succession sends one close: the second press finds
// the first close still with TWS, or working there. Two buy keys pressed apart reach TWS as
// far apart as the window received them.
class IbkrCloseKeyTwice : public IbkrTrading, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

constexpr std::string_view close_and_market_buy_keys = R"([[hotkeys]]
key = "Shift+X"
action = "close_position"

[[hotkeys]]
key = "Shift+B"
action = "market_buy"
quantity = 100.0
)";

TEST_P(IbkrCloseKeyTwice, SellsThePositionOnce) {
  ASSERT_NO_FATAL_FAILURE(start_connected(7, close_and_market_buy_keys));
  // Again only when both presses sent nothing: the page takes keys before it has the symbol.
  ASSERT_TRUE(eventually(
      [&] {
        EXPECT_TRUE(session.enter_symbol("s", "AAPL")) << session.failure();
        EXPECT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
        session.window().press("shift+x shift+x", GetParam());
        return eventually([&] { return !placed().empty(); }, 5s);
      },
      hang_limit))
      << session.failure();
  // Working, then filled: long after the second press had its answer.
  const std::string close = placed_ids().at(0);
  ASSERT_TRUE(logged_last(close, "WORKING")) << session.failure();
  ASSERT_TRUE(session.fake().fill_order(std::stoll(close), "150.5"));
  ASSERT_TRUE(logged_last(close, "FILLED")) << session.failure();
  EXPECT_EQ(placed(), (std::vector<SentOrder>{{"AAPL", "SELL", 100, "MKT", std::nullopt, std::string(paper)}}));

  expect_pair_acted_as_received(
      session.window(),
      [&]() -> std::chrono::steady_clock::duration {
        const std::size_t before = placed().size();
        session.window().press("shift+b shift+b", GetParam());
        EXPECT_TRUE(eventually([&] { return placed().size() == before + 2; }, hang_limit)) << session.failure();
        const auto orders = session.fake().placed_orders();
        if (orders.size() < before + 2) return {};
        return orders[before + 1].placed_at - orders[before].placed_at;
      },
      GetParam());
  // The buys came from keys pressed after the second close key, so that one has reached the
  // page by now: still the one close.
  EXPECT_EQ(std::ranges::count(placed(), "SELL", &SentOrder::action), 1) << ::testing::PrintToString(placed());
}

INSTANTIATE_TEST_SUITE_P(PressesApart, IbkrCloseKeyTwice, ::testing::Values(80ms, 400ms),
                         [](const auto& apart) { return std::to_string(apart.param.count()) + "ms"; });

// A close working at TWS stays counted when TWS reports another order, whether this program
// sent it or it rested there from before the connect: closing again is refused, and the
// refusal reads whole in the order bar's status line.
class IbkrCloseWorking : public IbkrTrading {
 protected:
  static constexpr std::int64_t unrelated_order = 50;

  // The paper account also holds 40 TSLA with a GTC limit selling them resting at TWS, and a
  // working MSFT buy; both orders from before the connect.
  static fake_tws::FakeData with_working_orders() {
    fake_tws::FakeData data = paper_and_live_accounts();
    data.positions.push_back(position(paper, 76792991, "TSLA", "40"));
    fake_tws::FakeOrder unrelated = fake_tws::working_apple_order(unrelated_order, std::string(paper));
    unrelated.con_id = 272093;
    unrelated.symbol = "MSFT";
    fake_tws::FakeOrder resting_close = fake_tws::working_apple_order(unrelated_order + 1, std::string(paper));
    resting_close.con_id = 76792991;
    resting_close.symbol = "TSLA";
    resting_close.action = "SELL";
    resting_close.quantity = resting_close.remaining = "40";
    resting_close.limit_price = "260";
    resting_close.tif = "GTC";
    data.open_orders = {unrelated, resting_close};
    return data;
  }

  explicit IbkrCloseWorking(fake_tws::FakeData data = with_working_orders()) : IbkrTrading(std::move(data)) {}

  // Clicks the button `label` of the row whose first cell is `first_cell` until `done`:
  // before the page shows the row, or while it draws the table afresh, a click may miss.
  bool click_row_button_until(const std::string& first_cell, const std::string& label,
                              const std::function<bool()>& done) {
    return eventually(
        [&] {
          if (const auto button = row_button(session.program().pid(), first_cell, label)) {
            session.window().click(button->x, button->y);
          }
          return eventually(done, 5s);
        },
        hang_limit);
  }

  // Presses the close key until the status line shows `refusal` whole: a close still out
  // takes no second one.
  bool refused_by_key(const std::string& refusal) {
    const pid_t program = session.program().pid();
    const bool refused = eventually(
        [&] {
          session.window().press("shift+x");
          return eventually([&] { return status_line_shows_whole(program, refusal); }, 2s);
        },
        hang_limit);
    EXPECT_TRUE(refused) << "the status line's ink is " << drawn_status_width(program).value_or(-1) << " px wide, \""
                         << refusal << "\" needs " << status_text_width(refusal) << " px";
    return refused;
  }
};

TEST_F(IbkrCloseWorking, IsRefusedAfterTwsReportsAnotherOrder) {
  ASSERT_NO_FATAL_FAILURE(start_connected(7, "[[hotkeys]]\nkey = \"Shift+X\"\naction = \"close_position\"\n"));
  ASSERT_TRUE(session.enter_symbol("s", "AAPL")) << session.failure();
  // Out of the symbol field, where the close key acts: a click on a row's button may leave
  // the focus nowhere, once the page disables the button while its call is out.
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();

  // The row's Close: TWS acknowledges the closing order, which then works there unfilled.
  ASSERT_TRUE(click_row_button_until("AAPL", "Close", [&] { return !placed().empty(); })) << session.failure();
  ASSERT_TRUE(logged_last(placed_ids().at(0), "WORKING")) << session.failure();
  const pid_t program = session.program().pid();
  ASSERT_TRUE(eventually([&] { return status_line_shows_whole(program, "Closed AAPL"); }, hang_limit));

  // The MSFT order cancelled from its row: TWS reports that order alone.
  ASSERT_TRUE(click_row_button_until("MSFT", "Cancel", [&] { return session.received_count("4") > 0; }))
      << session.failure();
  ASSERT_TRUE(logged_last(std::to_string(unrelated_order), "CANCELLED")) << session.failure();

  // Closing again, from the row and by the key, is refused: the close still works. (A close
  // this program sent also counts for a while without any report of it.)
  ASSERT_TRUE(click_row_button_until(
      "AAPL", "Close", [&] { return status_line_shows_whole(program, "Close error: SELL 100 AAPL working"); }))
      << session.failure() << "the status line's ink is " << drawn_status_width(program).value_or(-1) << " px wide";
  EXPECT_TRUE(refused_by_key("Error: SELL 100 AAPL working"));
  picture("ibkr_close_refused");

  // The close resting since before the connect counts as well.
  ASSERT_TRUE(session.enter_symbol("s", "TSLA")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  EXPECT_TRUE(refused_by_key("Error: SELL 40 TSLA working"));
  EXPECT_EQ(placed(), (std::vector<SentOrder>{{"AAPL", "SELL", 100, "MKT", std::nullopt, std::string(paper)}}));
}

// An order entered at TWS itself, which TWS reports with order id 0, shows in the orders table
// without a Cancel: TWS cancels it only there. An order with an id of its own beside it keeps
// its Cancel. Settings saved for another broker meanwhile change neither.
class IbkrEnteredAtTws : public IbkrCloseWorking {
 protected:
  // The TSLA close resting at TWS was entered there.
  static fake_tws::FakeData with_a_close_entered_at_tws() {
    fake_tws::FakeData data = with_working_orders();
    fake_tws::FakeOrder& entered = data.open_orders.at(1);
    entered.order_id = 0;
    entered.perm_id = 1840233691;
    return data;
  }

  IbkrEnteredAtTws() : IbkrCloseWorking(with_a_close_entered_at_tws()) {}
};

TEST_F(IbkrEnteredAtTws, ItsRowOffersNoCancel) {
  ASSERT_NO_FATAL_FAILURE(start_connected(7));
  const pid_t program = session.program().pid();
  const std::string entered_row = "TSLA\tSELL\tLIMIT\t40.0\t260.00\t";
  const std::string other_row = "MSFT\tBUY\tLIMIT\t10.0\t150.50\t";
  std::string page;
  ASSERT_TRUE(eventually(
      [&] {
        page = page_text(program);
        return !line_with(page, {entered_row}).empty() && !line_with(page, {other_row}).empty();
      },
      hang_limit))
      << page << session.failure();
  picture("ibkr_order_entered_at_tws");
  EXPECT_EQ(line_with(page, {entered_row, "Cancel"}), "") << page;
  EXPECT_NE(line_with(page, {other_row, "\tCancel"}), "") << page;
  EXPECT_FALSE(row_button(program, "TSLA", "Cancel").has_value());
  EXPECT_TRUE(row_button(program, "MSFT", "Cancel").has_value());
  EXPECT_TRUE(session.fake().received_with_id("4").empty());

  // The dialog saved with dxTrade while connected: it opens on the gateway field, the broker
  // choice is the field before it, and Up picks dxTrade, whose address field follows.
  ASSERT_TRUE(session.press_to_focus("Escape", "cfg-gateway")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("shift+Tab", "cfg-broker")) << session.failure();
  ASSERT_TRUE(session.press_to_focus("Up Tab", "cfg-url")) << session.failure();
  session.window().press("Return");
  ASSERT_TRUE(
      eventually([&] { return session.config_text().find("broker_type = \"dxtrade\"") != std::string::npos; }, hang_limit))
      << session.config_text() << session.failure();
  ASSERT_TRUE(session.settings_dialog_closes()) << session.failure();

  // To the other paper account and back, each switch refreshed from TWS: the connection is
  // still IBKR's, so the order entered at TWS still offers no Cancel. The account list keeps
  // the focus after a switch.
  ASSERT_TRUE(session.focus_account_list()) << session.failure();
  for (const char* key : {"Down", "Up"}) {
    const std::size_t refreshes = session.received_count("16");
    ASSERT_TRUE(session.focus_reaches("account-select")) << key << session.failure();
    session.window().press(key);
    ASSERT_TRUE(eventually([&] { return session.received_count("16") > refreshes; }, hang_limit)) << key;
  }
  ASSERT_TRUE(eventually(
      [&] {
        page = page_text(program);
        return !line_with(page, {entered_row}).empty() && !line_with(page, {other_row, "\tCancel"}).empty();
      },
      hang_limit))
      << page << session.failure();
  picture("ibkr_entered_at_tws_after_saving_dxtrade");
  EXPECT_EQ(line_with(page, {entered_row, "Cancel"}), "") << page;
  EXPECT_FALSE(row_button(program, "TSLA", "Cancel").has_value());
}

// A position closed and bought back while every position report still reads the quantity
// from before both fills, as when both land inside one of the program's ten-second position
// polls: the next close sells the whole position at once.
class IbkrCloseReopened : public IbkrTrading {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_connected(7, close_and_market_buy_keys));
  }

  // Presses `key` for one order, `side` 100 AAPL at market; TWS fills it once it works
  // there, and the orders table shows it filled.
  void filled_by_key(const std::string& key, const std::string& side) {
    ASSERT_TRUE(press_for_one_order(key)) << session.failure();
    ASSERT_EQ(placed().back(), (SentOrder{"AAPL", side, 100, "MKT", std::nullopt, std::string(paper)}));
    const std::string order = placed_ids().back();
    ASSERT_TRUE(logged_last(order, "WORKING")) << session.failure();
    ASSERT_TRUE(session.fake().fill_order(std::stoll(order), "150.5"));
    std::string page;
    ASSERT_TRUE(eventually(
        [&] {
          page = page_text(session.program().pid());
          return !line_with(page, {"AAPL\t" + side + "\tMARKET\t100.0\t", "\tFILLED\t"}).empty();
        },
        hang_limit))
        << page << session.failure();
  }
};

TEST_F(IbkrCloseReopened, ClosesAtOnceInFullWhileReportsStillReadTheOldPosition) {
  ASSERT_TRUE(session.enter_symbol("s", "AAPL")) << session.failure();
  // Out of the symbol field: hotkeys act only outside form fields.
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
  ASSERT_NO_FATAL_FAILURE(filled_by_key("shift+x", "SELL"));
  ASSERT_NO_FATAL_FAILURE(filled_by_key("shift+b", "BUY"));

  // A position report asked for after both fills, still AAPL 100, read to its end: the
  // program then cancels the request.
  const std::size_t asked = session.received_count("61");
  ASSERT_TRUE(eventually([&] { return session.received_count("64") > asked; }, hang_limit)) << session.failure();

  // One press: the close goes out with no further report. A close held back until the next
  // report would refuse the press, and nothing would go out however long the test waited.
  session.window().press("shift+x");
  const bool sent = eventually([&] { return placed().size() == 3; }, hang_limit);
  picture("ibkr_reopened_position_closing");
  const pid_t program = session.program().pid();
  const std::string refusal = "Error: SELL 100 AAPL working";
  ASSERT_TRUE(sent) << "the press sent no close; the status line's ink is " << drawn_status_width(program).value_or(-1)
                    << " px wide, \"" << refusal << "\" "
                    << (status_line_shows_whole(program, refusal) ? "reads whole there" : "does not read there");
  EXPECT_EQ(placed()[2], (SentOrder{"AAPL", "SELL", 100, "MKT", std::nullopt, std::string(paper)}));
}

}  // namespace
}  // namespace kestrune::e2e
