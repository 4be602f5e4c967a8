// What producers send the order logger: one message with copies of a non-empty list, and
// nothing at all, not even an error, when there is nothing to log or no logger to take it.
#include "order_log/queue_order_log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrune::order_log
