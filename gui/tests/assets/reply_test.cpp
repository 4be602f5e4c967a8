// The Reply's promise to the page: settled exactly once, even when nobody settles it.
#include "shell/reply.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrune::shell {
namespace {

// The callback captures this, so the Recorder must outlive every Reply it hands out;
// outcomes.size() counts how often a reply settled.
struct Recorder {
  std::vector<Reply::Outcome> outcomes;
  Reply reply() {
    return Reply([this](Reply::Outcome outcome) { outcomes.push_back(std::move(outcome)); });
  }
};

// Only the resolve settles; the later reject and resolve add nothing.
TEST(Reply, TheFirstSettlingCounts) {
  Recorder recorder;
  {
    Reply reply = recorder.reply();
    reply.resolve("{\"a\":1}");
    reply.reject("late");
    reply.resolve("2");
    EXPECT_TRUE(reply.settled());
  }
  ASSERT_EQ(recorder.outcomes.size(), 1u);
  EXPECT_EQ(recorder.outcomes[0], Reply::Outcome("{\"a\":1}"));
}

// Leaving the scope destroys the unsettled reply, which rejects with Reply::dropped_text.
TEST(Reply, ADroppedReplyRejectsWithItsOwnText) {
  Recorder recorder;
  { Reply reply = recorder.reply(); }
  ASSERT_EQ(recorder.outcomes.size(), 1u);
  EXPECT_EQ(recorder.outcomes[0], Reply::Outcome(std::unexpected(std::string(Reply::dropped_text))));
}

TEST(Reply, MovingCarriesTheDutyToSettle) {
  Recorder first;
  Recorder second;
  Reply target = first.reply();
  Reply source = second.reply();
  target = std::move(source);  // the reply target held is dropped, so it settles now
  ASSERT_EQ(first.outcomes.size(), 1u);
  // An error outcome: the dropped reply rejected.
  EXPECT_FALSE(first.outcomes[0].has_value());
  EXPECT_TRUE(second.outcomes.empty());

  // The moved reply settles on another thread, still reaching second's recorder.
  std::thread worker([reply = std::move(target)]() mutable { reply.reject("from a worker"); });
  worker.join();
  ASSERT_EQ(second.outcomes.size(), 1u);
  EXPECT_EQ(second.outcomes[0], Reply::Outcome(std::unexpected(std::string("from a worker"))));
}

}  // namespace
}  // namespace kestrune::shell
