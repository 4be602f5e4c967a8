// What producers send the order logger: one message with copies of the orders a list adds
// or changes, nothing when there is nothing new to log, and, when no logger takes it, a
// count for the window's close to name.
#include "order_log/queue_order_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>

#include "order_log_messages.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// A logger's channel with the test holding the receiving end.
struct LoggerChannel {
  LoggerChannel() {
    auto [channel, inbox] = broker::make_channel<app::OrderLogMessage>();
    sender.emplace(app::OrderLogSender{std::move(channel)});
    receiver.emplace(std::move(inbox));
  }

  // The messages sent so far, as account id and orders.
  std::vector<app::OrderLogOrders> sent() {
    std::vector<app::OrderLogOrders> messages;
    while (auto message = receiver->recv_for(0ms)) messages.push_back(std::get<app::OrderLogOrders>(*message));
    return messages;
  }
  // The orders of the one message sent since the last look; none when nothing was sent.
  std::vector<model::Order> orders_sent() {
    auto messages = sent();
    EXPECT_LE(messages.size(), 1u);
    return messages.empty() ? std::vector<model::Order>{} : messages.front().orders;
  }

  std::optional<app::OrderLogSender> sender;
  std::optional<broker::Receiver<app::OrderLogMessage>> receiver;
};

TEST(QueueOrderLog, SendsOneMessageWithTheAccountAndTheOrdersInListOrder) {
  LoggerChannel log;
  const std::vector<model::Order> orders = {logged_order("1"), logged_order("2")};

  queue_order_log(*log.sender, "ACC-1", orders);

  const auto messages = log.sent();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].account_id, "ACC-1");
  EXPECT_EQ(messages[0].orders, orders);
}

TEST(QueueOrderLog, AnEmptyListSendsNothing) {
  LoggerChannel log;

  queue_order_log(*log.sender, "ACC-1", {});

  EXPECT_TRUE(log.sent().empty());
}

// Orders a logger can no longer take, whether it has ended or takes nothing more after
// Shutdown, are not its to write or name: the window's close names them with what the
// loggers left, or at once once it has named that.
TEST(QueueOrderLog, OrdersALoggerCanNoLongerTakeAreNamedByTheWindowsClose) {
  for (const bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended" : "taking nothing more");
    LoggerChannel log;
    queue_order_log(*log.sender, "ACC-1", {logged_order("1")});
    if (ended) {
      log.receiver.reset();
    } else {
      log.receiver->stop_taking();
    }
    testing::internal::CaptureStderr();

    queue_order_log(*log.sender, "ACC-1", {logged_order("2"), logged_order("3")});  // neither throws nor blocks
    EXPECT_EQ(log.sender->unwritten->count(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    log.sender->relay->name_unwritten();
    queue_order_log(*log.sender, "ACC-1", {logged_order("4")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[order-logger] kept rows not written at shutdown: 2\n"
              "[order-logger] kept rows not written at shutdown: 1\n");
  }
}

// Brokers push the whole list at every change; only what differs from what was last queued
// for an order id goes to the logger again.
TEST(QueueOrderLog, AWholeListQueuedAgainSendsOnlyWhatChanged) {
  LoggerChannel log;
  const std::vector<model::Order> first = {logged_order("1"), logged_order("2"), logged_order("3"), logged_order("4")};
  queue_order_log(*log.sender, "ACC-1", first);
  ASSERT_EQ(log.orders_sent(), first);

  queue_order_log(*log.sender, "ACC-1", first);
  EXPECT_TRUE(log.sent().empty());

  const std::vector<model::Order> second = {
      logged_order("1", 2),             // a new version
      logged_order("2", 1, "FILLED"),   // the same version with other content
      logged_order("3"),                // unchanged
      logged_order(std::nullopt),       // without an order id
      logged_order("5", std::nullopt),  // without a version
  };
  queue_order_log(*log.sender, "ACC-1", second);
  EXPECT_EQ(log.orders_sent(), (std::vector{second[0], second[1], second[3], second[4]}));

  // Orders without an id or a version are never taken as known; an order left out of a
  // list is still known when it comes back.
  queue_order_log(*log.sender, "ACC-1", {second[0], second[3], second[4], first[3]});
  EXPECT_EQ(log.orders_sent(), (std::vector{second[3], second[4]}));
}

// The account is part of the row, so the same order under another account is a change.
TEST(QueueOrderLog, TheSameOrderUnderAnotherAccountIsQueuedAgain) {
  LoggerChannel log;
  queue_order_log(*log.sender, "", {logged_order("1")});
  log.sent();

  queue_order_log(*log.sender, "ACC-1", {logged_order("1")});
  const auto messages = log.sent();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].account_id, "ACC-1");
}

// Each connection starts a logger of its own, which has been sent nothing yet; copies of a
// sender are the same logger.
TEST(QueueOrderLog, ANewLoggerStartsWithNothingRemembered) {
  const std::vector<model::Order> orders = {logged_order("1"), logged_order("2")};
  LoggerChannel earlier;
  queue_order_log(*earlier.sender, "ACC-1", orders);
  const app::OrderLogSender copy = *earlier.sender;
  queue_order_log(copy, "ACC-1", orders);
  EXPECT_EQ(earlier.sent().size(), 1u);

  LoggerChannel later;
  queue_order_log(*later.sender, "ACC-1", orders);
  EXPECT_EQ(later.orders_sent(), orders);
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
    state.orders = {logged_order("1"), logged_order("2")};
    state.buffered_orders["ACC-2"] = {logged_order("3")};
    state.buffered_orders["ACC-3"] = {};
    LoggerChannel log;

    queue_state_orders(*log.sender, state);

    std::vector<std::pair<std::string, std::size_t>> sent;
    for (const auto& message : log.sent()) sent.emplace_back(message.account_id, message.orders.size());
    EXPECT_EQ(sent, c.expected) << c.current.value_or("no current account");
  }
}

}  // namespace
}  // namespace kestrune::order_log
