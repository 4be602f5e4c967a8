// Trading as a user does, by keys only: connecting shows the account and a quote; orders
// from the order bar and from a configured hotkey reach the platform, work and fill; a
// working order is cancelled from its row; positions close by hotkeys; a short locate is
// requested, offered and accepted; and at the end the window closes with status 0 and
// orders.db holds every version the platform pushed.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "order_log_rows.h"
#include "page_text.h"
#include "polling.h"
#include "trading_session.h"

namespace kestrune::e2e {
namespace {

using nlohmann::json;

// Hotkeys whose prices cross the quote, so their orders fill at once.
constexpr std::string_view trading_hotkeys = R"([[hotkeys]]
key = "F2"
action = "limit_buy"
quantity = 3.0
price_offset = 5.0

[[hotkeys]]
key = "F3"
action = "close_half"
price_offset = 5.0

[[hotkeys]]
key = "F4"
action = "close_position"
price_offset = 5.0
)";

// What an order request asks for; a sell's quantity is negative on the wire.
struct SentOrder {
  std::string symbol;
  std::string side;
  std::string type;
  double quantity = 0;
  bool operator==(const SentOrder&) const = default;
};

void PrintTo(const SentOrder& order, std::ostream* out) {
  *out << order.side << " " << order.quantity << " " << order.symbol << " " << order.type;
}

SentOrder order_of(const json& body) {
  return {body["legs"][0].value("symbol", ""), body.value("orderSide", ""), body.value("orderType", ""),
          body.value("quantity", 0.0)};
}

class Trading : public ::testing::Test {
 protected:
  explicit Trading(std::chrono::milliseconds tick = 100ms, std::chrono::milliseconds locate_offer_delay = 300ms)
      : session(tick, locate_offer_delay) {}

  void SetUp() override {
    session.write_config(session.config_with_login(trading_hotkeys));
    ASSERT_TRUE(session.start_program()) << session.failure();
    ASSERT_TRUE(session.wait_until_page_listens()) << session.failure();
    ASSERT_TRUE(session.connect()) << session.failure();
  }

  std::vector<json> order_requests() {
    std::vector<json> bodies;
    for (const auto& request : session.requests_to("/api/orders/single")) bodies.push_back(json::parse(request.body));
    return bodies;
  }

  // Presses a trading hotkey until one more order goes out: without a quote yet the page
  // sends nothing. Each press is given time enough to reach the platform first.
  bool press_for_one_order(const std::string& key) {
    const std::size_t before = order_requests().size();
    const bool sent = eventually(
        [&] {
          session.window().press(key);
          return eventually([&] { return order_requests().size() > before; }, 5s);
        },
        hang_limit);
    return sent && order_requests().size() == before + 1;
  }

  std::vector<OrderLogRow> logged() { return order_log_rows(session.config_folder() / "orders.db"); }

  // The final rows of the log, by order id.
  std::map<std::string, OrderLogRow> final_rows() {
    std::map<std::string, OrderLogRow> finals;
    for (const auto& row : logged()) {
      if (row.final_status) finals[row.order_id] = row;
    }
    return finals;
  }

  bool orders_final(std::size_t count) {
    return eventually([&] { return final_rows().size() >= count; }, hang_limit);
  }

  TradingSession session;
};

TEST_F(Trading, ConnectingShowsTheAccountAndATypedSymbolGetsAQuote) {
  ASSERT_TRUE(session.enter_symbol("b", "GME")) << session.failure();
  // The login moved from the file to the keyring when the program started.
  EXPECT_EQ(session.config_text().find("password"), std::string::npos);
  // The quote ticks every 100 ms; the picture shows the account, its positions and it.
  ASSERT_TRUE(eventually([&] { return session.window().save_picture("connected_with_quote"); }, hang_limit));
}

TEST_F(Trading, OrdersFromTheBarAndAHotkeyFillAndEveryVersionIsLogged) {
  ASSERT_TRUE(session.enter_symbol("b", "GME")) << session.failure();
  ASSERT_TRUE(session.send_limit_order_from_the_bar("7", "30")) << session.failure();
  ASSERT_TRUE(eventually([&] { return order_requests().size() == 1; }, hang_limit)) << session.failure();
  EXPECT_EQ(order_of(order_requests()[0]), (SentOrder{"GME", "BUY", "LIMIT", 7.0}));
  EXPECT_EQ(order_requests()[0]["limitPrice"], 30.0);

  // Bid + 5.00 on a quote near 21: above the ask, so it fills.
  ASSERT_TRUE(press_for_one_order("F2")) << session.failure();
  EXPECT_EQ(order_of(order_requests()[1]), (SentOrder{"GME", "BUY", "LIMIT", 3.0}));
  EXPECT_GT(order_requests()[1]["limitPrice"].get<double>(), 25.0);

  ASSERT_TRUE(orders_final(2)) << session.failure();
  for (const auto& [id, row] : final_rows()) {
    EXPECT_EQ(row.status, "FILLED") << id;
    EXPECT_EQ(row.instrument, "GME") << id;
  }
  session.window().save_picture("orders_filled");

  // Disconnect, then Ctrl+W: the process ends with 0 after the order log's last write.
  EXPECT_EQ(session.disconnect_and_close_window(), 0) << session.failure();

  // The platform pushed each order twice: working, then filled.
  std::map<std::string, std::vector<std::pair<long long, std::string>>> versions;
  for (const auto& row : logged()) versions[row.order_id].emplace_back(row.version, row.status);
  const std::vector<std::pair<long long, std::string>> pushed{{1, "WORKING"}, {2, "FILLED"}};
  EXPECT_EQ(versions, (decltype(versions){{"1001", pushed}, {"1002", pushed}}));
}

// The page draws the tables afresh on every update, which takes the keyboard focus off a
// row's button; on a market that stays still between ticks the focus stays, and what
// the page shows changes only with what the test waits for.
class QuietMarket : public Trading {
 protected:
  QuietMarket() : Trading(1h, 4s) {}
};

TEST_F(QuietMarket, AWorkingOrderIsCancelledFromItsRow) {
  ASSERT_TRUE(session.enter_symbol("b", "GME")) << session.failure();
  // Far below the market: it works and never fills.
  ASSERT_TRUE(session.send_limit_order_from_the_bar("5", "5")) << session.failure();
  ASSERT_TRUE(eventually([&] { return !logged().empty(); }, hang_limit)) << session.failure();
  ASSERT_EQ(logged()[0].status, "WORKING");

  // From the symbol field the row buttons follow the order bar's fields: a Close for each
  // of the account's two positions, then the order's Cancel.
  ASSERT_TRUE(session.press_to_focus("b Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab", "Cancel")) << session.failure();
  EXPECT_TRUE(session.window().holds_still(300ms, hang_limit));
  session.window().save_picture("cancel_button_focused");
  session.window().press("Return");

  ASSERT_TRUE(eventually([&] { return final_rows().size() == 1; }, hang_limit)) << session.failure();
  EXPECT_EQ(final_rows().begin()->second.status, "CANCELLED");
  EXPECT_EQ(session.requests_to("/api/orders/cancel").size(), 1u);
  EXPECT_EQ(order_requests().size(), 1u);
  EXPECT_TRUE(session.requests_to("/api/positions/close").empty());
}

TEST_F(Trading, HotkeysCloseHalfAPositionThenTheRest) {
  ASSERT_TRUE(session.enter_symbol("s", "AAPL")) << session.failure();
  // Out of the symbol field onto the side button: hotkeys act only outside form fields.
  ASSERT_TRUE(session.press_to_focus("Tab", "ob-buy")) << session.failure();

  ASSERT_TRUE(press_for_one_order("F3")) << session.failure();
  EXPECT_EQ(order_of(order_requests()[0]), (SentOrder{"AAPL", "SELL", "LIMIT", -50.0}));
  ASSERT_TRUE(orders_final(1)) << session.failure();

  ASSERT_TRUE(press_for_one_order("F4")) << session.failure();
  EXPECT_EQ(order_of(order_requests()[1]), (SentOrder{"AAPL", "SELL", "LIMIT", -50.0}));
  ASSERT_TRUE(orders_final(2)) << session.failure();
  for (const auto& [id, row] : final_rows()) EXPECT_EQ(row.status, "FILLED") << id;
  session.window().save_picture("position_closed");
}

// The offer is read where a screen reader reads it: once it shows, its countdown ticks every
// second, and the pane's scroll bar shows and fades as rows arrive, so the picture is not
// still long enough around it to tell its arrival.
class LocateOffer : public QuietMarket {
 protected:
  bool offer_shows() {
    return eventually(
        [&] {
          const std::string page = page_text(session.program().pid());
          return page.find("\nAccept\n") != std::string::npos && page.find("\nDecline\n") != std::string::npos;
        },
        hang_limit);
  }
};

TEST_F(LocateOffer, AShortLocateIsRequestedOfferedAndAccepted) {
  ASSERT_TRUE(session.request_locate("gme")) << session.failure();
  const auto issue = session.requests_to("/api/shortlocate/issue").front();
  EXPECT_NE(issue.target.find("symbol=GME"), std::string::npos) << issue.target;
  EXPECT_NE(issue.target.find("quantity=100"), std::string::npos) << issue.target;

  // Onto the request button, once its reply is in: until then the button is disabled and Tab
  // passes over it. The offer shows a few seconds later, and its Accept button is next.
  ASSERT_TRUE(eventually([&] { return has_line(page_text(session.program().pid()), "Locate requested for GME"); },
                         hang_limit))
      << session.failure();
  ASSERT_TRUE(session.press_to_focus("Tab Tab Tab", "loc-submit")) << session.failure();
  ASSERT_TRUE(offer_shows()) << session.failure();
  session.window().save_picture("locate_offer");
  ASSERT_TRUE(session.press_to_focus("Tab", "lq-accept")) << session.failure();
  session.window().press("Return");
  ASSERT_TRUE(eventually([&] { return !session.requests_to("/api/shortlocate/accept").empty(); }, hang_limit))
      << session.failure();
  const auto accept = session.requests_to("/api/shortlocate/accept").front();
  EXPECT_NE(accept.target.find("5001"), std::string::npos) << accept.target;
  EXPECT_TRUE(session.requests_to("/api/shortlocate/decline").empty());
}

}  // namespace
}  // namespace kestrune::e2e
