// A position closes once however fast the trader asks twice: a double click on a row's
// Close, or the close key pressed twice, leaves the position flat with one closing order at
// the platform, whose fills come 800 ms after an order, as in the demo.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "page_text.h"
#include "polling.h"
#include "trading_session.h"

namespace kestrune::e2e {
namespace {

using nlohmann::json;

constexpr std::string_view close_key = R"([[hotkeys]]
key = "Shift+X"
action = "close_position"
price_offset = 5.0
)";

class DoubleClose : public ::testing::Test {
 protected:
  DoubleClose() : session(demo_market::DemoMarketSettings{.tick_interval = 100ms, .fill_delay = 800ms}) {}

  void SetUp() override {
    // The Close button is found where a screen reader finds it.
    start_accessibility_bus();
    session.keep_accessibility_bridge();
    session.write_config(session.config_with_login(close_key));
    ASSERT_TRUE(session.start_program()) << session.failure();
    ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
    ASSERT_TRUE(session.connect()) << session.failure();
  }

  // The closing orders of `symbol` the platform was asked for.
  std::size_t orders_for(const std::string& symbol) {
    std::size_t count = 0;
    for (const auto& request : session.requests_to("/api/orders/single")) {
      const json body = json::parse(request.body);
      if (body["legs"][0].value("symbol", "") == symbol && body["legs"][0].value("positionEffect", "") == "CLOSING") {
        ++count;
      }
    }
    return count;
  }

  // Once the position is flat a further close is refused for want of a position, so one
  // order then is one order for good.
  void expect_closed_once(const std::string& symbol) {
    ASSERT_TRUE(eventually([&] { return session.market().held(symbol) == 0.0; }, 20s))
        << symbol << " holds " << session.market().held(symbol) << "\n"
        << session.failure();
    EXPECT_EQ(orders_for(symbol), 1u) << symbol;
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
        return eventually([&] { return orders_for("AAPL") > 0; }, 5s);
      },
      60s))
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
    // Again only when both presses sent nothing: the page takes keys before it has the
    // symbol's position.
    ASSERT_TRUE(eventually(
        [&] {
          EXPECT_TRUE(session.enter_symbol("s", row.symbol)) << session.failure();
          // Out of the symbol field: hotkeys act only outside form fields.
          session.window().press("Tab");
          session.window().press("shift+x shift+x", row.apart);
          return eventually([&] { return orders_for(row.symbol) > 0; }, 5s);
        },
        60s))
        << session.failure();
    expect_closed_once(row.symbol);
  }
}

}  // namespace
}  // namespace kestrune::e2e
