#include "fake_broker/fake_broker.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace kestrune::fake_broker {
namespace {

using namespace std::chrono_literals;

TEST(FakeBroker, AnswersFromItsScriptAndLogsEveryCall) {
  auto fake = std::make_shared<FakeBroker>(FakeBrokerOptions{.name = "dxtrade", .fetched_lists = {}});
  fake->script().place_order.then(std::unexpected(broker::BrokerError::http("rejected")));
  fake->script().place_order.always(std::string("ok"));

  EXPECT_EQ(fake->place_order("aapl", "SELL", "LIMIT", 100.0, 150.5, std::nullopt, "DAY", "CLOSING", "7"),
            broker::Result<std::string>(std::unexpected(broker::BrokerError::http("rejected"))));
  EXPECT_EQ(
      fake->place_order("MSFT", "BUY", "MARKET", 1.0, std::nullopt, std::nullopt, "GTC", std::nullopt, std::nullopt),
      broker::Result<std::string>("ok"));
  EXPECT_EQ(fake->cancel_order("A1", "C9"), broker::Result<std::string>("fake: order cancelled"));
  EXPECT_FALSE(fake->get_instrument_info("AAPL"));
  fake->request_short_locate("GME", 100, "LOC1");
  fake->disconnect();

  EXPECT_EQ(fake->calls(),
            (std::vector<std::string>{
                R"(place_order("aapl", "SELL", "LIMIT", 100.0, Some(150.5), None, "DAY", Some("CLOSING"), Some("7")))",
                R"(place_order("MSFT", "BUY", "MARKET", 1.0, None, None, "GTC", None, None))",
                R"(cancel_order("A1", "C9"))",
                R"(get_instrument_info("AAPL"))",
                R"(request_short_locate("GME", 100, "LOC1"))",
                "disconnect()",
            }));
  EXPECT_EQ(fake->broker_name(), "dxtrade");
  EXPECT_FALSE(fake->fetched_lists().positions);
  EXPECT_THROW(fake->hold("place_orders"), std::invalid_argument);
}

TEST(FakeBroker, AHeldOperationWaitsForReleaseWhileOthersAnswer) {
  auto fake = std::make_shared<FakeBroker>();
  fake->hold("get_positions");
  auto held = std::async(std::launch::async, [&] { return fake->get_positions(); });
  ASSERT_TRUE(fake->wait_for_calls("get_positions", 1, 5s));
  EXPECT_EQ(held.wait_for(20ms), std::future_status::timeout);
  EXPECT_TRUE(fake->get_orders());  // not held
  fake->release("get_positions");
  EXPECT_TRUE(held.get());
}

TEST(FakeBroker, AHoldEndsByItselfAtTheHoldLimit) {
  auto fake = std::make_shared<FakeBroker>(FakeBrokerOptions{.hold_limit = 10ms});
  fake->hold("disconnect");
  fake->disconnect();
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"disconnect()"});
}

TEST(FakeBroker, ThrowsWhenTold) {
  auto fake = std::make_shared<FakeBroker>();
  fake->throw_from("switch_account", "lost connection");
  EXPECT_THROW(
      {
        try {
          fake->switch_account("B2");
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "lost connection");
          throw;
        }
      },
      std::runtime_error);
}

TEST(FakeBroker, TheStreamStarterHandsTheTestTheSender) {
  auto fake = std::make_shared<FakeBroker>();
  EXPECT_EQ(fake->take_event_sender(1ms), std::nullopt);

  auto stream = fake->stream_starter();
  auto started = std::move(stream).start();
  ASSERT_TRUE(started);
  EXPECT_FALSE(started->thread.joinable());
  auto sender = fake->take_event_sender(1s);
  ASSERT_TRUE(sender);
  ASSERT_TRUE(sender->send(broker::event::Heartbeat{}));
  EXPECT_EQ(started->events.recv_for(1s),
            (std::expected<broker::BrokerEvent, broker::RecvError>(broker::event::Heartbeat{})));
  sender.reset();
  EXPECT_EQ(started->events.recv_for(1s).error(), broker::RecvError::Closed);
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"start_stream()"});
}

TEST(FakeBroker, TheStreamStartCanFail) {
  auto fake = std::make_shared<FakeBroker>();
  fake->script().start_stream.then(std::unexpected(broker::BrokerError::websocket("refused")));
  auto started = fake->stream_starter().start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), broker::BrokerError::websocket("refused"));
  EXPECT_EQ(fake->take_event_sender(1ms), std::nullopt);
}

}  // namespace
}  // namespace kestrune::fake_broker
