// The order stream thread against reports that the fake TWS pushes on the connection.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "fake_tws/fake_replies.h"
#include "started_connection.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

constexpr int version = 176;

fake_tws::FakeOrder report(std::int64_t order_id, std::string account, std::string status, std::string filled = "0",
                           std::string average_fill_price = "0") {
  fake_tws::FakeOrder order = fake_tws::working_apple_order(order_id, std::move(account));
  order.status = std::move(status);
  order.filled = std::move(filled);
  order.average_fill_price = std::move(average_fill_price);
  return order;
}

// What the tests look at in each event: the account it names and its one order.
struct Sent {
  std::string account_id;
  std::string order_id;
  std::string status;
  std::optional<double> filled;
  std::optional<double> average_price;
  friend bool operator==(const Sent&, const Sent&) = default;
};

void PrintTo(const Sent& sent, std::ostream* out) {
  *out << sent.account_id << " " << sent.order_id << " " << sent.status << " filled=" << sent.filled.value_or(-1)
       << " avg=" << sent.average_price.value_or(-1);
}

std::vector<Sent> next_orders(StartedConnection& connection, std::size_t count) {
  std::vector<Sent> sent;
  while (sent.size() < count) {
    auto event = connection.next<broker::event::Orders>();
    if (!event) break;
    EXPECT_EQ(event->orders.size(), 1u);
    const auto& order = event->orders.at(0);
    sent.push_back({event->account_id, order.order_id.value_or(""), order.status.value_or(""), order.filled_quantity,
                    order.average_price});
  }
  return sent;
}

// The order id a placed order's reply names ("Order 102 submitted"); empty for any other
// reply. Ids are shared with requests, and the P&L thread asks for the account's metrics when
// its first update comes, so which id an order gets depends on which of them came first.
std::string submitted_id(const broker::Result<std::string>& reply) {
  constexpr std::string_view before = "Order ", after = " submitted";
  if (!reply || !reply->starts_with(before) || !reply->ends_with(after)) return "";
  return reply->substr(before.size(), reply->size() - before.size() - after.size());
}

TEST(IbkrOrderStream, PairsOpenOrdersAndStatusesByOrderIdAndIgnoresEverythingElse) {
  StartedConnection connection;
  auto& fake = connection.fake;
  // Open order 5 before any status: built from the open order's own state.
  fake.send_to_all(fake_tws::open_order(version, report(5, "DU111", "PreSubmitted")));
  fake.send_to_all(fake_tws::order_status(version, report(5, "DU111", "Filled", "10", "150.25")));
  // A status of order 9 before its open order: kept, nothing sent, paired when the order comes.
  fake.send_to_all(fake_tws::order_status(version, report(9, "DU222", "Submitted")));
  fake.send_to_all(fake_tws::open_order(version, report(9, "DU222", "PreSubmitted")));
  // A newer status replaces the stored one; a repeated open order pairs with it.
  fake.send_to_all(fake_tws::order_status(version, report(9, "DU222", "Cancelled")));
  fake.send_to_all(fake_tws::open_order(version, report(9, "DU222", "PreSubmitted")));
  // Executions (their own events), commission reports and notices of order 5: no Orders
  // event, no change to either table.
  fake.send_to_all(
      fake_tws::execution_data(version, -1, report(5, "DU111", "Filled"),
                               {.execution_id = "e1", .side = "BOT", .shares = "10", .cumulative_quantity = "10"}));
  fake.send_to_all(fake_tws::commission_report("e1"));
  fake.send_to_all(fake_tws::error_message(version, 5, 202, "Order Canceled - reason:"));
  fake.send_to_all(fake_tws::open_order(version, report(5, "DU111", "Submitted")));

  // Every report goes out under the current account, whichever account the order is of.
  const std::vector<Sent> want = {
      {"DU111", "5", "PENDING", std::nullopt, std::nullopt},
      {"DU111", "5", "FILLED", 10, 150.25},
      {"DU111", "9", "WORKING", 0, std::nullopt},
      {"DU111", "9", "CANCELLED", 0, std::nullopt},
      {"DU111", "9", "CANCELLED", 0, std::nullopt},
      {"DU111", "5", "FILLED", 10, 150.25},
  };
  EXPECT_EQ(next_orders(connection, want.size()), want);
}

// TWS reports every order entered at TWS itself with order id 0: each status reaches the order
// of its perm id, never the other id-0 order nor an order of this client whose id is that
// number, and a cancel from such an order's row is refused before anything is sent.
TEST(IbkrOrderStream, PairsTheReportsOfOrdersEnteredAtTwsByPermId) {
  StartedConnection connection;
  auto& fake = connection.fake;
  auto entered = [](std::int64_t perm_id, std::string status, std::string filled = "0") {
    fake_tws::FakeOrder order = report(0, "DU111", std::move(status), std::move(filled));
    order.perm_id = perm_id;
    return order;
  };
  fake.send_to_all(fake_tws::open_order(version, entered(9001, "Submitted")));
  fake.send_to_all(fake_tws::open_order(version, entered(9002, "Submitted")));
  fake.send_to_all(fake_tws::order_status(version, entered(9002, "Filled", "10")));
  fake.send_to_all(fake_tws::order_status(version, entered(9001, "Submitted", "4")));
  // An order of this client whose id is the first perm id: its status waits for its own order.
  fake.send_to_all(fake_tws::order_status(version, report(9001, "DU111", "Cancelled")));
  fake.send_to_all(fake_tws::open_order(version, report(9001, "DU111", "Submitted")));

  // Order id, chain id, status and filled quantity of each event's order.
  using Seen = std::tuple<std::string, std::string, std::string, double>;
  std::vector<Seen> seen;
  while (seen.size() < 5) {
    const auto event = connection.next<broker::event::Orders>();
    if (!event) break;
    const auto& order = event->orders.at(0);
    seen.emplace_back(order.order_id.value_or(""), order.order_chain_id.value_or(""), order.status.value_or(""),
                      order.filled_quantity.value_or(-1));
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{"0", "9001", "WORKING", -1},
                                     {"0", "9002", "WORKING", -1},
                                     {"0", "9002", "FILLED", 10},
                                     {"0", "9001", "WORKING", 4},
                                     {"9001", "9001", "CANCELLED", 0}}));

  EXPECT_EQ(connection.broker->cancel_order("DU111", "9002").error().text(), "entered at TWS, use TWS");
  EXPECT_TRUE(fake.received_with_id("4").empty());
}

TEST(IbkrOrderStream, APlacedOrderComesBackAsTheEventsOfItsReports) {
  for (const int server_version : {144, 176}) {
    auto options = two_paper_accounts(server_version);
    options.acknowledge_orders = true;
    StartedConnection connection(options);
    const auto reply = connection.broker->place_order("MSFT", "SELL", "LIMIT", 5, 310.5, std::nullopt, "GTC",
                                                      std::nullopt, std::nullopt);
    // The snapshot's account summary and the P&L subscription took ids 100 and 101; the P&L
    // thread's first metrics request may take 102 before the order does.
    const std::string id = submitted_id(reply);
    ASSERT_TRUE(id == "102" || id == "103") << server_version << ": " << (reply ? *reply : reply.error().text());

    // The open order alone, then paired with its status.
    for (const std::optional<double> remaining : {std::optional<double>(), std::optional<double>(5)}) {
      const auto event = connection.next<broker::event::Orders>();
      ASSERT_TRUE(event) << server_version;
      ASSERT_EQ(event->orders.size(), 1u);
      const auto& order = event->orders[0];
      EXPECT_EQ(event->account_id, "DU111");
      EXPECT_EQ(order.order_id, id);
      EXPECT_EQ(order.instrument, "MSFT");
      EXPECT_EQ(order.side, "SELL");
      EXPECT_EQ(order.order_type, "LIMIT");
      EXPECT_EQ(order.quantity, 5);
      EXPECT_EQ(order.limit_price, 310.5);
      EXPECT_EQ(order.tif, "GTC");
      EXPECT_EQ(order.account, "DU111");
      EXPECT_EQ(order.status, "WORKING");
      EXPECT_EQ(order.remaining_quantity, remaining) << server_version;
    }
  }
}

TEST(IbkrOrderStream, AFillThatTheFakeReportsEndsThePlacedOrderFilled) {
  auto options = two_paper_accounts();
  options.acknowledge_orders = true;
  StartedConnection connection(options);
  ASSERT_FALSE(connection.fake.fill_order(102, "150.4"));
  ASSERT_FALSE(connection.fake.fill_order(103, "150.4"));
  const auto reply = connection.broker->place_order("AAPL", "BUY", "MARKET", 3, std::nullopt, std::nullopt, "DAY",
                                                    std::nullopt, std::nullopt);
  const std::string id = submitted_id(reply);
  ASSERT_TRUE(id == "102" || id == "103") << (reply ? *reply : reply.error().text());
  ASSERT_EQ(next_orders(connection, 2).size(), 2u);
  const auto placed = connection.fake.placed_orders();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].action, "BUY");
  EXPECT_EQ(placed[0].order_type, "MKT");
  EXPECT_EQ(placed[0].account, "DU111");

  ASSERT_TRUE(connection.fake.fill_order(std::stoll(id), "150.4"));
  // Its execution first, as TWS sends it; the open order keeps the stored "Submitted"
  // status; the "Filled" status ends it.
  const auto execution = connection.next<broker::event::Execution>();
  ASSERT_TRUE(execution);
  EXPECT_EQ(execution->order_chain_id, id);
  EXPECT_EQ(execution->cumulative_quantity, 3.0);
  const std::vector<Sent> want = {{"DU111", id, "WORKING", 0, std::nullopt}, {"DU111", id, "FILLED", 3, 150.4}};
  EXPECT_EQ(next_orders(connection, want.size()), want);
}

// The order events and executions of the stream, in order, each as a line.
std::vector<std::string> next_order_news(StartedConnection& connection, std::size_t count) {
  std::vector<std::string> seen;
  while (seen.size() < count) {
    auto event = connection.events->recv_for(generous);
    if (!event) break;
    if (const auto* orders = std::get_if<broker::event::Orders>(&*event)) {
      const auto& order = orders->orders.at(0);
      seen.push_back("order " + order.order_id.value_or("") + " " + order.status.value_or(""));
    } else if (const auto* execution = std::get_if<broker::event::Execution>(&*event)) {
      seen.push_back("execution " + execution->account_id + " " + execution->order_chain_id + " " + execution->symbol +
                     " " + execution->contract.value_or(model::Contract{}).security_type + " " + execution->side + " " +
                     std::to_string(execution->cumulative_quantity) + " " + execution->execution_id + " " +
                     execution->time);
    }
  }
  return seen;
}

TEST(IbkrOrderStream, EachExecutionGoesOutAsItComesInTheOrderTwsSentIt) {
  StartedConnection connection;
  auto& fake = connection.fake;
  const auto executed = [&](fake_tws::FakeOrder order, std::string id, std::string side, std::string shares,
                            std::string cumulative) {
    fake.send_to_all(fake_tws::execution_data(version, -1, order,
                                              {.execution_id = id,
                                               .side = std::move(side),
                                               .shares = std::move(shares),
                                               .cumulative_quantity = std::move(cumulative)}));
    fake.send_to_all(fake_tws::commission_report(id));
  };
  // An option entered at TWS, listed under the symbol of its underlying.
  fake_tws::FakeOrder entered_at_tws = report(0, "DU222", "Submitted");
  entered_at_tws.perm_id = 9002;
  entered_at_tws.sec_type = "OPT";
  fake_tws::FakeOrder without_account = report(5, "", "Submitted");

  fake.send_to_all(fake_tws::open_order(version, report(5, "DU111", "Submitted")));
  executed(report(5, "DU111", "Submitted"), "e1", "BOT", "4", "4");
  // Keyed by perm id, under its own account.
  executed(entered_at_tws, "e2", "SLD", "10", "10");
  // A side that cannot be signed is no fill; nor is an execution without its order's total.
  executed(report(5, "DU111", "Submitted"), "e3", "XYZ", "1", "5");
  executed(report(5, "DU111", "Submitted"), "e4", "BOT", "1", "");
  // No account of its own: the current one.
  executed(without_account, "e5", "BOT", "6", "10");
  fake.send_to_all(fake_tws::order_status(version, report(5, "DU111", "Filled", "10", "150.5")));

  EXPECT_EQ(next_order_news(connection, 5), (std::vector<std::string>{
                                                "order 5 WORKING",
                                                "execution DU111 5 AAPL STK BUY 4.000000 e1 20240102 10:00:01",
                                                "execution DU222 9002 AAPL OPT SELL 10.000000 e2 20240102 10:00:01",
                                                "execution DU111 5 AAPL STK BUY 10.000000 e5 20240102 10:00:01",
                                                "order 5 FILLED",
                                            }));
}

TEST(IbkrOrderStream, TwsClosingTheConnectionEndsEveryEventThreadAndTheStream) {
  StartedConnection connection;
  connection.fake.disconnect_all();
  // The receiver sees the stream close, as after a disconnect; each thread wrote its line once.
  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  for (const auto line : {polling_exited, pnl_exited, orders_exited})
    EXPECT_EQ(connection.lines.count(line), 1u) << line;
  EXPECT_TRUE(connection.broker->shutdown_flag()->load());

  // A disconnect afterwards finds nothing left to stop.
  connection.broker->disconnect();
  EXPECT_EQ(connection.lines.count(orders_exited), 1u);
}

}  // namespace
}  // namespace kestrune::ibkr::testing
