// The order log's end when the window closes: the loggers' deadline is set, Shutdown is sent
// to every logger that has joined, and the wait ends as soon as every logger has ended, or
// at the limit when one does not.
#include "order_log/order_log_shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <variant>

#include "order_log_messages.h"
#include "polling.h"

namespace kestrune::order_log {
namespace {

using namespace std::chrono_literals;

// Joins `gui`'s relay as a logger that the close ends through `sender`'s channel, as a
// started logger does.
app::OrderLogRelay::Ticket join_with(app::GuiState& gui, const broker::Sender<app::OrderLogMessage>& sender) {
  return gui.order_log_relay->join([end = broker::WeakSender(sender)] { (void)end.send(app::OrderLogShutdown{}); });
}

// The close returns long before its limit, however busy the machine.
TEST(OrderLogShutdown, WithoutALoggerThereIsNothingToWaitFor) {
  app::GuiState gui(std::nullopt);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(shut_down_order_log(gui, e2e::hang_limit));
  EXPECT_LT(std::chrono::steady_clock::now() - started, e2e::hang_limit / 2);
}

TEST(OrderLogShutdown, ALoggerGetsShutdownAfterItsQueuedOrdersAndIsAwaited) {
  app::GuiState gui(std::nullopt);
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  sender.send(app::OrderLogOrders{"ACC-1", {}});
  const auto ticket = join_with(gui, sender);
  gui.order_log_sender.store(app::OrderLogSender{std::move(sender)});
  std::atomic<int> orders_seen = 0;
  std::atomic<bool> shut_down = false;
  std::atomic<bool> finished = false;
  // Ends on Shutdown, or when none comes within a generous wait.
  std::thread logger([&, receiver = std::move(receiver)]() mutable {
    while (auto message = receiver.recv_for(e2e::hang_limit)) {
      if (std::holds_alternative<app::OrderLogShutdown>(*message)) {
        shut_down = true;
        break;
      }
      ++orders_seen;
      std::this_thread::sleep_for(30ms);  // a write still under way when the window closes
    }
    finished = true;
    gui.order_log_relay->leave(ticket);
  });

  EXPECT_TRUE(shut_down_order_log(gui, e2e::hang_limit));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(shut_down);
  EXPECT_EQ(orders_seen, 1);
  EXPECT_FALSE(gui.order_log_sender.load());
  logger.join();
}

TEST(OrderLogShutdown, ALoggerThatDoesNotFinishIsLeftAtTheLimitPastItsDeadline) {
  app::GuiState gui(std::nullopt);
  auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
  const auto ticket = join_with(gui, sender);
  gui.order_log_sender.store(app::OrderLogSender{std::move(sender)});

  // A close that waited for the logger past its limit is let go after a generous wait, and
  // the test fails instead of waiting for it.
  auto closing = std::async(std::launch::async, [&] {
    const auto started = std::chrono::steady_clock::now();
    const bool ended = shut_down_order_log(gui, 40ms);
    return std::pair(ended, std::chrono::steady_clock::now() - started);
  });
  const bool returned = closing.wait_for(e2e::hang_limit) == std::future_status::ready;
  if (!returned) gui.order_log_relay->leave(ticket);
  const auto [ended, waited] = closing.get();
  ASSERT_TRUE(returned) << "the close waited for the logger past its limit";
  EXPECT_FALSE(ended);
  EXPECT_GE(waited, 40ms);
  EXPECT_FALSE(gui.order_log_sender.load());
  EXPECT_TRUE(gui.order_log_relay->must_stop(ticket));
  // What it was sent is still there for it to read.
  auto message = receiver.recv_for(0ms);
  ASSERT_TRUE(message);
  EXPECT_TRUE(std::holds_alternative<app::OrderLogShutdown>(*message));
  gui.order_log_relay->leave(ticket);
}

// A logger left its rows to a later one whose setup then failed: nobody wrote them, and the
// close names them.
TEST(OrderLogShutdown, RowsNoLaterLoggerTookOverAreNamed) {
  app::GuiState gui(std::nullopt);
  app::OrderLogRelay& relay = *gui.order_log_relay;
  const auto earlier = relay.join();
  const auto failed = relay.join();
  relay.hand_over(earlier, {{{"ACC-1", logged_order("1")}, {"ACC-1", logged_order("2")}}, app::OrderLogFailure::insert});
  relay.leave(earlier);
  relay.leave(failed);

  testing::internal::CaptureStderr();
  EXPECT_TRUE(shut_down_order_log(gui, 2s));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[order-logger] kept rows not written at shutdown: 2\n");
}

}  // namespace
}  // namespace kestrune::order_log
