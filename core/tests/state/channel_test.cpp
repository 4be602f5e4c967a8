/*
 * Tests the channel's lifetime rules and the one-shot stream starter. Receiving returns either a
 * value or an error. The error is Timeout when nothing arrives within the wait, and Closed once
 * the queue is empty and either no strong sender remains or the receiver has stopped taking. A
 * send returns false once the receiver is gone or has stopped taking. Senders can be copied, and a
 * weak sender reaches the receiver without keeping the channel open. The starter tests count live
 * captures to show the wrapped callable is released whether or not it runs.
 */
#include "broker/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "broker/stream_starter.h"

namespace kestrune::broker {
namespace {

using namespace std::chrono_literals;

TEST(Channel, TimeoutThenItemThenClosedAfterLastSender) {
  auto [sender, receiver] = make_channel<int>();
  // A sender is still alive and nothing is queued, so the wait ends as Timeout rather than Closed.
  EXPECT_EQ(receiver.recv_for(1ms).error(), RecvError::Timeout);
  {
    // The copy counts as a sender too, and destroying it at the end of the block leaves the other
    // sender holding the channel open.
    Sender<int> copy = sender;
    EXPECT_TRUE(copy.send(1));
    EXPECT_TRUE(sender.send(2));
  }
  // Items come out in send order, so 1 from the copy arrives before 2.
  EXPECT_EQ(receiver.recv_for(1ms).value(), 1);
  { auto drop = std::move(sender); }
  // Items queued before the last sender went are still delivered, then the channel is closed.
  EXPECT_EQ(receiver.recv_for(1ms).value(), 2);
  EXPECT_EQ(receiver.recv_for(1ms).error(), RecvError::Closed);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<std::unique_ptr<int>>();
  EXPECT_TRUE(sender.send(std::make_unique<int>(1)));
  { auto drop = std::move(receiver); }
  // With the receiver destroyed, the send reports failure by returning false.
  EXPECT_FALSE(sender.send(std::make_unique<int>(2)));
}

// A receiver that stops taking items still gets those queued before, then sees the channel
// closed at once, while a sender remains and its later sends fail.
TEST(Channel, AReceiverThatStopsTakingGetsWhatWasQueuedThenClosed) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_TRUE(sender.send(1));
  receiver.stop_taking();
  // After stop_taking, sends fail even though a sender is still alive.
  EXPECT_FALSE(sender.send(2));
  EXPECT_EQ(receiver.recv_for(1ms).value(), 1);
  EXPECT_EQ(receiver.recv_for(10s).error(), RecvError::Closed);
}

// A weak sender reaches the receiver while it lives, but does not keep the channel open.
TEST(Channel, AWeakSenderSendsWithoutHoldingTheChannelOpen) {
  auto [sender, receiver] = make_channel<int>();
  const WeakSender<int> weak(sender);
  EXPECT_TRUE(weak.send(1));
  { auto drop = std::move(sender); }
  EXPECT_TRUE(weak.send(2));
  EXPECT_EQ(receiver.recv_for(1ms).value(), 1);
  EXPECT_EQ(receiver.recv_for(1ms).value(), 2);
  EXPECT_EQ(receiver.recv_for(1ms).error(), RecvError::Closed);
  { auto drop = std::move(receiver); }
  // Once the receiver itself is destroyed, the weak send returns false.
  EXPECT_FALSE(weak.send(3));
}

TEST(Channel, ManyProducersKeepTheirOwnOrder) {
  constexpr int producers = 4;
  constexpr int per_producer = 2000;
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    // Each thread owns its own copy of the sender, so the channel stays open until every
    // producer's copy is released.
    threads.emplace_back([p, s = sender] {
      for (int i = 0; i < per_producer; ++i) s.send({p, i});
    });
  }
  { auto drop = std::move(sender); }
  std::vector<int> next(producers, 0);
  int received = 0;
  for (;;) {
    // The 5s limit only guards against a hang; a Timeout here would fail the Closed check.
    auto item = receiver.recv_for(5s);
    if (!item) {
      EXPECT_EQ(item.error(), RecvError::Closed);
      break;
    }
    // Producers may interleave, but each producer's indices must arrive 0, 1, 2, … in turn; next
    // holds the expected index for each producer.
    EXPECT_EQ(item->second, next[item->first]++);
    ++received;
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(received, producers * per_producer);
}

TEST(Channel, BlockedReceiverWakesWhenTheLastSenderGoes) {
  auto [sender, receiver] = make_channel<int>();
  // The only sender moves into the thread, so the receiver below blocks until that thread destroys
  // it about 10ms later.
  std::thread closer([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(10ms);
    auto drop = std::move(s);
  });
  EXPECT_EQ(receiver.recv_for(10s).error(), RecvError::Closed);
  closer.join();
}

// Counts live instances in a shared counter. A moved-from object has a null pointer and skips the
// decrement, so each count is undone exactly once.
struct Counted {
  explicit Counted(std::atomic<int>& alive) : m_alive(&alive) { ++*m_alive; }
  Counted(Counted&& other) noexcept : m_alive(std::exchange(other.m_alive, nullptr)) {}
  ~Counted() {
    if (m_alive) --*m_alive;
  }
  std::atomic<int>* m_alive;
};

TEST(StreamStarter, DroppedUncalledReleasesWhatItHoldsAndStartsNothing) {
  std::atomic<int> alive = 0;
  bool started = false;
  {
    // The lambda owns a Counted by value, so alive reads 1 while the starter holds it.
    StreamStarter starter([held = Counted(alive), &started]() -> Result<EventStream> {
      started = true;
      auto [sender, receiver] = make_channel<BrokerEvent>();
      return EventStream{std::move(receiver), std::thread()};
    });
    EXPECT_EQ(alive, 1);
  }
  // Destroying the starter without calling start destroys the lambda, bringing the count back to 0
  // without ever running it.
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(started);
}

TEST(StreamStarter, StartRunsOnceAndReleasesItsCapture) {
  std::atomic<int> alive = 0;
  StreamStarter starter([held = Counted(alive)]() -> Result<EventStream> {
    auto [sender, receiver] = make_channel<BrokerEvent>();
    std::thread producer([s = std::move(sender)] { s.send(event::Heartbeat{}); });
    return EventStream{std::move(receiver), std::move(producer)};
  });
  // start is called on an rvalue and consumes the starter; the count of 0 shows the capture is
  // already released when it returns.
  auto stream = std::move(starter).start();
  EXPECT_EQ(alive, 0);
  ASSERT_TRUE(stream);
  // The heartbeat sent by the producer thread arrives on the returned stream's receiver.
  EXPECT_TRUE(std::holds_alternative<event::Heartbeat>(stream->events.recv_for(5s).value()));
  // The stream's thread has to be joined before the stream is destroyed, because destroying a
  // joinable std::thread terminates the program.
  stream->thread.join();
}

}  // namespace
}  // namespace kestrune::broker
