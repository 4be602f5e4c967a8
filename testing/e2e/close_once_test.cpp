// A position closes once however fast the trader asks twice: a double click on a row's
// Close, or the close key pressed twice, leaves the position flat with one closing order at
// the platform, whose fills come 800 ms after an order, as in the demo. A position opened
// again after a close has filled closes at once, in full. A close key pressed while the page
// does not show a new position yet never sells at the buy's side of the quote.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "page_text.h"
#include "polling.h"
#include "press_spacing.h"
#include "trading_session.h"

namespace kestrune::e2e {
namespace {

using nlohmann::json;

// Prices that cross the quote, so the orders fill once the market's delay has passed.
constexpr std::string_view close_and_buy_keys = R"([[hotkeys]]
key = "Shift+X"
action = "close_position"
price_offset = 5.0

[[hotkeys]]
key = "Shift+B"
action = "limit_buy"
quantity = 100.0
price_offset = 5.0
)";

class DoubleClose : public ::testing::Test {
 protected:
  DoubleClose() : session(demo_market::DemoMarketSettings{.tick_interval = 100ms, .fill_delay = 800ms}) {}

  void SetUp() override {
    session.write_config(session.config_with_login(close_and_buy_keys));
    ASSERT_TRUE(session.start_program()) << session.failure();
    ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
    ASSERT_TRUE(session.connect()) << session.failure();
  }

  // The orders of `symbol` with the position effect `effect` the platform was asked for.
  std::vector<fake_dxtrade::FakeRequest> orders_for(const std::string& symbol, std::string_view effect = "CLOSING") {
    std::vector<fake_dxtrade::FakeRequest> orders;
    for (auto& request : session.requests_to("/api/orders/single")) {
      const json body = json::parse(request.body);
      if (body["legs"][0].value("symbol", "") == symbol && body["legs"][0].value("positionEffect", "") == effect) {
        orders.push_back(std::move(request));
      }
    }
    return orders;
  }

  // What a refresh asks the platform for: the day's order history.
  static constexpr std::string_view history = "/api/orders/historyToOrders";

  // Two refreshes pressed `apart` reach the platform as far apart as the window received
  // them: each asks for the day's order history. Chords, as the close key is: the refresh
  // key acts whatever modifier is held, and no hotkey is bound to Alt+R.
  void expect_refreshes_apart(std::chrono::milliseconds apart) {
    expect_pair_acted_as_received(
        session.window(),
        [&]() -> std::chrono::steady_clock::duration {
          const std::size_t before = session.requests_to(history).size();
          session.window().press("alt+r alt+r", apart);
          EXPECT_TRUE(eventually([&] { return session.requests_to(history).size() == before + 2; }, hang_limit))
              << session.failure();
          const auto requests = session.requests_to(history);
          if (requests.size() < before + 2) return {};
          return requests[before + 1].received_at - requests[before].received_at;
        },
        apart);
  }

  // Types `symbol` into the order bar and presses `keys`, `apart`, outside it until a close
  // of `symbol` goes out: the page takes keys before it has the symbol's position.
  bool press_until_closing(const std::string& symbol, const std::string& keys, std::chrono::milliseconds apart) {
    return eventually(
        [&] {
          EXPECT_TRUE(session.enter_symbol("s", symbol)) << session.failure();
          // Out of the symbol field: hotkeys act only outside form fields.
          EXPECT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();
          session.window().press(keys, apart);
          return eventually([&] { return !orders_for(symbol).empty(); }, 5s);
        },
        hang_limit);
  }

  // Once the position is flat a further close is refused for want of a position, so one
  // order then is one order for good. The orders are counted once a refresh pressed after
  // the close has reached the platform: the page has taken every earlier press by then.
  void expect_closed_once(const std::string& symbol) {
    ASSERT_TRUE(eventually([&] { return session.market().held(symbol) == 0.0; }, hang_limit))
        << symbol << " holds " << session.market().held(symbol) << "\n"
        << session.failure();
    const std::size_t refreshes = session.requests_to(history).size();
    session.window().press("alt+r");
    ASSERT_TRUE(eventually([&] { return session.requests_to(history).size() > refreshes; }, hang_limit)) << session.failure();
    EXPECT_EQ(orders_for(symbol).size(), 1u) << symbol;
    EXPECT_EQ(session.market().held(symbol), 0.0) << symbol;
  }

  TradingSession session;
};

TEST_F(DoubleClose, ADoubleClickOnCloseSellsThePositionOnce) {
  // Again only when a double click sent nothing: before the page shows the row, or while
  // it draws the table afresh.
  ASSERT_TRUE(eventually(
      [&] {
        const auto close = row_button(session.program().pid(), "AAPL", "Close");
        if (close) session.window().double_click(close->x, close->y, 80ms);
        return eventually([&] { return !orders_for("AAPL").empty(); }, 5s);
      },
      hang_limit))
      << session.failure();
  expect_closed_once("AAPL");
  session.window().save_picture("double_click_closed_once");
}

TEST_F(DoubleClose, TheCloseKeyPressedTwiceSellsThePositionOnce) {
  const struct {
    std::string symbol;
    std::chrono::milliseconds apart;
  } cases[] = {{"MSFT", 80ms}, {"AAPL", 400ms}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.symbol);
    ASSERT_TRUE(press_until_closing(row.symbol, "shift+x shift+x", row.apart)) << session.failure();
    expect_closed_once(row.symbol);
    expect_refreshes_apart(row.apart);
  }
}

TEST_F(DoubleClose, APositionOpenedAgainClosesAtOnceInFull) {
  const auto held = [&] { return session.market().held("AAPL"); };
  // The positions table's row of AAPL 100 (the orders table's rows name a side after the
  // symbol).
  std::string page;
  const auto page_shows_100 = [&] {
    page = page_text(session.program().pid());
    return !line_with(page, {"AAPL\t100.0\t"}).empty();
  };
  ASSERT_TRUE(press_until_closing("AAPL", "shift+x", 0ms)) << session.failure();
  ASSERT_TRUE(eventually([&] { return held() == 0.0; }, hang_limit)) << session.failure();
  ASSERT_TRUE(eventually([&] { return !page_shows_100(); }, hang_limit)) << page;

  ASSERT_TRUE(session.press_until("shift+b", [&] { return !orders_for("AAPL", "OPENING").empty(); }))
      << session.failure();
  ASSERT_TRUE(eventually([&] { return held() == 100.0; }, hang_limit)) << session.failure();

  // At once: the one press made once the page shows the new position sends the close. A
  // close held back until a later report, or until the first close counted no more, would
  // refuse that press, and nothing would go out however long the test waited.
  ASSERT_TRUE(eventually(page_shows_100, hang_limit)) << page;
  session.window().press("shift+x");
  ASSERT_TRUE(eventually([&] { return orders_for("AAPL").size() == 2; }, hang_limit))
      << "the press sent no close" << session.failure();
  EXPECT_EQ(json::parse(orders_for("AAPL")[1].body).value("quantity", 0.0), -100.0);
  EXPECT_TRUE(eventually([&] { return held() == 0.0; }, hang_limit)) << held();
}

// The close key pressed over and over from the moment a buy fills at the market, so that
// presses land before the program, then the page, shows the new position. A close priced for
// a buy (the bid and the offset, above the ask) would rest; what goes out is priced from the
// ask less the offset, about 10 below the buy's price at the ask and the offset, and fills.
// A press priced by a page still behind is refused ("Position changed, retry") and
// sends nothing.
TEST_F(DoubleClose, ACloseKeyPressedBeforeThePageShowsANewPositionSellsBelowTheAsk) {
  const auto held = [&] { return session.market().held("AAPL"); };
  ASSERT_TRUE(press_until_closing("AAPL", "shift+x", 0ms)) << session.failure();
  ASSERT_TRUE(eventually([&] { return held() == 0.0; }, hang_limit)) << session.failure();

  ASSERT_TRUE(session.press_until("shift+b", [&] { return !orders_for("AAPL", "OPENING").empty(); }))
      << session.failure();
  const double bought_at = json::parse(orders_for("AAPL", "OPENING").at(0).body).value("limitPrice", 0.0);
  ASSERT_TRUE(eventually([&] { return held() == 100.0; }, hang_limit)) << session.failure();
  ASSERT_TRUE(session.press_until(
      "shift+x", [&] { return orders_for("AAPL").size() == 2; }, 20ms))
      << session.failure();

  const json close = json::parse(orders_for("AAPL").at(1).body);
  EXPECT_EQ(close.value("orderSide", ""), "SELL");
  EXPECT_EQ(close.value("quantity", 0.0), -100.0);
  EXPECT_LT(close.value("limitPrice", 0.0), bought_at - 5.0) << "bought at " << bought_at;
  EXPECT_TRUE(eventually([&] { return held() == 0.0; }, hang_limit)) << held();
  // Every press has reached the platform once a refresh pressed after them has: one close.
  const std::size_t refreshes = session.requests_to(history).size();
  session.window().press("alt+r");
  ASSERT_TRUE(eventually([&] { return session.requests_to(history).size() > refreshes; }, hang_limit)) << session.failure();
  EXPECT_EQ(orders_for("AAPL").size(), 2u);
}

}  // namespace
}  // namespace kestrune::e2e
