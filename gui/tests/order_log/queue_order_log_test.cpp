// What producers send the order logger: one message with copies of a non-empty list, and
// nothing at all, not even an error, when there is nothing to log or no logger to take it.
#include "order_log/queue_order_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

model::Order order(std::string id) {
  model::Order made;
  made.order_id = std::move(id);
  return made;
}

TEST(QueueOrderLog, SendsOneMessageWithTheAccountAndTheOrdersInListOrder) {
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  const std::vector<model::Order> orders = {order("1"), order("2")};

  queue_order_log(sender, "ACC-1", orders);

  auto message = receiver.recv_for(0ms);
  ASSERT_TRUE(message);
  const auto* sent = std::get_if<app::OrderLogOrders>(&*message);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->account_id, "ACC-1");
  EXPECT_EQ(sent->orders, orders);
  EXPECT_EQ(receiver.recv_for(0ms).error(), broker::RecvError::Timeout);
}

TEST(QueueOrderLog, AnEmptyListSendsNothing) {
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();

  queue_order_log(sender, "ACC-1", {});

  EXPECT_EQ(receiver.recv_for(0ms).error(), broker::RecvError::Timeout);
}

TEST(QueueOrderLog, ALoggerThatHasEndedIsIgnored) {
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  { auto ended = std::move(receiver); }

  queue_order_log(sender, "ACC-1", {order("1")});  // neither throws nor blocks
}

// Every list of a state goes out under its account: the current account's first (under
// the empty id while none is current), then those kept for other accounts; empty lists
// send nothing.
TEST(QueueStateOrders, SendsEachListOfTheStateUnderItsAccount) {
  struct Case {
    std::optional<std::string> current;
    std::vector<std::pair<std::string, std::size_t>> expected;  // account id, orders
  };
  for (const Case& c : {Case{"ACC-1", {{"ACC-1", 2}, {"ACC-2", 1}}}, Case{std::nullopt, {{"", 2}, {"ACC-2", 1}}}}) {
    state::AppState state;
    if (c.current) {
      model::Account account;
      account.id = *c.current;
      state.current_account = account;
    }
    state.orders = {order("1"), order("2")};
    state.buffered_orders["ACC-2"] = {order("3")};
    state.buffered_orders["ACC-3"] = {};
    auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();

    queue_state_orders(sender, state);

    std::vector<std::pair<std::string, std::size_t>> sent;
    while (auto message = receiver.recv_for(0ms)) {
      const auto& orders = std::get<app::OrderLogOrders>(*message);
      sent.emplace_back(orders.account_id, orders.orders.size());
    }
    EXPECT_EQ(sent, c.expected) << c.current.value_or("no current account");
  }
}

}  // namespace
}  // namespace kestrune::order_log
