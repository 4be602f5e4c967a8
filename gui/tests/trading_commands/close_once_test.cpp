// A close never asks for shares that an earlier close of the same position is already
// selling: what works against the position is taken off what a close may send, until the
// account state shows the earlier close settled.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "trading/placed_order_id.h"
#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using namespace std::chrono_literals;

model::Order order(std::string id, std::string side, double quantity, std::string status, double filled = 0) {
  model::Order placed;
  placed.order_id = std::move(id);
  placed.instrument = "AAPL";
  placed.side = std::move(side);
  placed.quantity = quantity;
  placed.status = std::move(status);
  placed.filled_quantity = filled;
  return placed;
}

class CloseOnce : public TradingFixture {
 protected:
  CloseOnce() = default;
  explicit CloseOnce(AppSettings timings) : TradingFixture(timings) {}

  void SetUp() override {
    hold({position("AAPL", 100)});
    connect();
  }

  // The account state's orders, and the position as it now stands.
  void show(std::vector<model::Order> orders, double held = 100) {
    gui->state.with([&](std::optional<state::AppState>& state) {
      state->orders = std::move(orders);
      state->positions.front().quantity = held;
    });
  }

  // The broker takes the next close as the order `id`, as dxTrade answers.
  void next_close_is_order(const std::string& id) {
    broker->script().place_order.then(std::string(R"({"orderId":)" + id + "}"));
  }

  CommandOutcome close(double fraction = 1.0) {
    return outcome_of("close_symbol_position", R"({"symbol":"AAPL","fraction":)" + std::to_string(fraction) + "}");
  }

  std::vector<std::string> orders_sent() {
    std::vector<std::string> sent;
    for (const auto& call : broker->calls()) {
      if (call.starts_with("place_order(")) sent.push_back(call);
    }
    return sent;
  }

  static std::string sell(const char* quantity) {
    return std::string(R"(place_order("AAPL", "SELL", "MARKET", )") + quantity +
           R"(, None, None, "DAY", Some("CLOSING"), None))";
  }
};

const CommandOutcome all_working = std::unexpected("Close of AAPL not sent: SELL 100 already working");

TEST_F(CloseOnce, ASecondCloseWhileTheFirstIsWithTheBrokerSendsNothing) {
  broker->hold("place_order");
  ASSERT_TRUE(call("close_symbol_position", R"({"symbol":"AAPL","fraction":1})", "first"));
  ASSERT_TRUE(broker->wait_for_calls("place_order", 1, 5s));
  EXPECT_EQ(close(), all_working);
  // The half close of the hotkey, too, and with the symbol typed in lower case.
  EXPECT_EQ(outcome_of("close_symbol_position", R"({"symbol":"aapl","fraction":0.5})"),
            CommandOutcome(std::unexpected("Close of aapl not sent: SELL 100 already working")));
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.replies()[2].tag, "first");
  EXPECT_EQ(replies.replies()[2].outcome, CommandOutcome("\"fake: order placed\""));
  EXPECT_EQ(orders_sent(), std::vector{sell("100.0")});
}

TEST_F(CloseOnce, ACloseTakenButNotYetShownCountsUntilThePositionShowsItsFill) {
  next_close_is_order("77");
  ASSERT_EQ(close(), CommandOutcome(R"("{\"orderId\":77}")"));
  EXPECT_EQ(close(), all_working);

  show({order("77", "SELL", 100, "WORKING")});
  EXPECT_EQ(close(), all_working);
  // Filled, but the position not yet reported again (IBKR reports positions every ten seconds).
  show({order("77", "SELL", 100, "FILLED", 100)});
  EXPECT_EQ(close(), all_working);
  show({order("77", "SELL", 100, "FILLED", 100)}, 0);
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("Position for AAPL has zero quantity")));
  EXPECT_EQ(orders_sent().size(), 1u);
}

TEST_F(CloseOnce, APartlyFilledCloseLeavesTheSameWhetherThePositionShowsItsFillOrNot) {
  // 30 of a close of 50 filled: 50 are left to close, of 70 shown or of 100 not yet updated.
  for (const double held : {70.0, 100.0}) {
    SCOPED_TRACE(held);
    hold({position("AAPL", 100)});
    gui->sent_closes.store({});
    next_close_is_order("77");
    ASSERT_TRUE(close(0.5));
    show({order("77", "SELL", 50, "WORKING", 30)}, held);
    ASSERT_TRUE(close());
    EXPECT_EQ(orders_sent().back(), sell("50.0"));
  }
}

TEST_F(CloseOnce, OrdersInTheStateThatWorkAgainstThePositionAreTakenOff) {
  const struct {
    const char* name;
    std::vector<model::Order> orders;
    double fraction;
    CommandOutcome outcome;
    const char* sent;
  } cases[] = {
      {"a resting close of all", {order("5", "SELL", 100, "WORKING")}, 1.0, all_working, nullptr},
      {"a resting close of half", {order("5", "SELL", 50, "WORKING")}, 1.0, "\"fake: order placed\"", "50.0"},
      {"half a close of half", {order("5", "SELL", 50, "WORKING")}, 0.5, "\"fake: order placed\"", "50.0"},
      {"two resting closes",
       {order("5", "SELL", 60, "WORKING"), order("6", "SELL", 30, "WORKING")},
       0.5,
       "\"fake: order placed\"",
       "10.0"},
      {"a close partly filled", {order("5", "SELL", 100, "WORKING", 60)}, 1.0, "\"fake: order placed\"", "60.0"},
      {"a dxTrade sell, negative", {order("5", "SELL", -100, "WORKING")}, 1.0, all_working, nullptr},
      {"an order that adds", {order("5", "BUY", 100, "WORKING")}, 1.0, "\"fake: order placed\"", "100.0"},
      {"final closes",
       {order("5", "SELL", 100, "CANCELED"), order("6", "SELL", 100, "EXPIRED"), order("7", "SELL", 100, "REJECTED"),
        order("8", "SELL", 100, "COMPLETED")},
       1.0,
       "\"fake: order placed\"",
       "100.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::size_t before = orders_sent().size();
    gui->sent_closes.store({});
    show(row.orders);
    EXPECT_EQ(close(row.fraction), row.outcome);
    if (row.sent) {
      ASSERT_EQ(orders_sent().size(), before + 1);
      EXPECT_EQ(orders_sent().back(), sell(row.sent));
    } else {
      EXPECT_EQ(orders_sent().size(), before);
    }
  }
}

TEST_F(CloseOnce, ABuyingCloseOfAShortNamesItsSide) {
  hold({position("AAPL", -40)});
  show({order("5", "BUY", 40, "WORKING")}, -40);
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("Close of AAPL not sent: BUY 40 already working")));
}

TEST_F(CloseOnce, ARefusedOrEndedCloseFreesTheSymbolAtOnce) {
  broker->script().place_order.then(std::unexpected(broker::BrokerError::config("Order 9 refused")));
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("config error: Order 9 refused")));
  ASSERT_TRUE(close());

  for (const char* ended : {"CANCELLED", "REJECTED", "EXPIRED"}) {
    SCOPED_TRACE(ended);
    gui->sent_closes.store({});
    next_close_is_order("77");
    ASSERT_TRUE(close());
    show({order("77", "SELL", 100, ended)});
    EXPECT_EQ(close(), CommandOutcome("\"fake: order placed\""));
  }
  EXPECT_EQ(orders_sent().size(), 8u);
}

TEST_F(CloseOnce, ACloseWhoseJobGaveNoAnswerStillCounts) {
  broker->throw_from("place_order", "boom");
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("Task join error: the job failed with an exception: boom")));
  EXPECT_EQ(close(), all_working);
}

class CloseOnceBriefly : public CloseOnce {
 protected:
  CloseOnceBriefly() : CloseOnce(AppSettings{.unsettled_close_limit = 50ms}) {}
};

TEST_F(CloseOnceBriefly, ACloseNeverShownStopsCountingAfterTheLimit) {
  next_close_is_order("77");
  ASSERT_TRUE(close());
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(close(), CommandOutcome("\"fake: order placed\""));
  EXPECT_EQ(orders_sent(), (std::vector{sell("100.0"), sell("100.0")}));
}

TEST(PlacedOrderId, IsTheOrderTheBrokersAnswerNames) {
  const struct {
    const char* reply;
    std::optional<std::string> id;
  } cases[] = {
      {R"({"orderId":77,"updateOrderId":78})", "77"},
      {R"({"orderId":"D-9"})", "D-9"},
      {"Order 12 submitted", "12"},
      {R"({"orderCode":"X"})", std::nullopt},
      {"fake: order placed", std::nullopt},
      {"Order  submitted", std::nullopt},
      {"Order 1x submitted", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(trading::placed_order_id(row.reply), row.id) << row.reply;
}

}  // namespace
}  // namespace kestrune::app
