// The order log's end when the window closes: Shutdown is sent, and the wait ends as soon
// as the logger has finished, or at the limit when it does not.
#include "order_log/order_log_shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <variant>

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

TEST(OrderLogShutdown, WithoutALoggerThereIsNothingToWaitFor) {
  app::GuiState gui(std::nullopt);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(shut_down_order_log(gui, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
}

TEST(OrderLogShutdown, ALoggerGetsShutdownAfterItsQueuedOrdersAndIsAwaited) {
  app::GuiState gui(std::nullopt);
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  sender.send(app::OrderLogOrders{"ACC-1", {}});
  gui.order_log_sender.store(app::OrderLogSender{std::move(sender)});
  std::atomic<int> orders_seen = 0;
  std::atomic<bool> finished = false;
  std::thread logger([&, receiver = std::move(receiver)]() mutable {
    while (true) {
      auto message = receiver.recv_for(5s);
      if (!message || std::holds_alternative<app::OrderLogShutdown>(*message)) break;
      ++orders_seen;
      std::this_thread::sleep_for(30ms);  // a write still under way when the window closes
    }
    finished = true;
    // The receiver goes when the logger's work ends.
  });

  EXPECT_TRUE(shut_down_order_log(gui, 2s));
  EXPECT_TRUE(finished);
  EXPECT_EQ(orders_seen, 1);
  EXPECT_FALSE(gui.order_log_sender.load());
  logger.join();
}

TEST(OrderLogShutdown, ALoggerThatDoesNotFinishIsLeftAtTheLimit) {
  app::GuiState gui(std::nullopt);
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  gui.order_log_sender.store(app::OrderLogSender{std::move(sender)});

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(shut_down_order_log(gui, 40ms));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 40ms);
  EXPECT_LT(waited, 1s);
  EXPECT_FALSE(gui.order_log_sender.load());
  // What it was sent is still there for it to read.
  auto message = receiver.recv_for(0ms);
  ASSERT_TRUE(message);
  EXPECT_TRUE(std::holds_alternative<app::OrderLogShutdown>(*message));
}

}  // namespace
}  // namespace kestrune::order_log
