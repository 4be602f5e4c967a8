// The position polling thread against the fake TWS: its pace, the account it polls and how
// a disconnect ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "ibkr/ibkr_stream_starter.h"
#include "scripted_tws_api.h"
#include "started_connection.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

TEST(IbkrPositionPolling, EachCycleSleepsItsWholeLengthThenSendsTheCurrentAccountsPositionsWithTheTimeItAsked) {
  // The thread's clock reads the time of the request.
  const std::chrono::steady_clock::time_point asked(42s);
  const EventThreadTimings timings{
      .poll_slice = 10ms, .poll_slices = 5, .order_idle_sleep = 1ms, .clock = [asked] { return asked; }};
  const auto started = std::chrono::steady_clock::now();
  StartedConnection connection(two_paper_accounts(), timings);
  const auto first = connection.next<broker::event::Positions>();
  ASSERT_TRUE(first);
  EXPECT_GE(std::chrono::steady_clock::now() - started, timings.poll_slices * timings.poll_slice);
  EXPECT_EQ(first->account_id, "DU111");
  ASSERT_EQ(first->positions.size(), 1u);
  EXPECT_EQ(first->positions[0].uid, "DU111-265598");
  EXPECT_EQ(first->positions[0].quantity, 100);
  EXPECT_EQ(first->requested_at, asked);

  // The id is read afresh every cycle; an account without positions still gets its event.
  ASSERT_TRUE(connection.broker->switch_account("DU222"));
  std::optional<broker::event::Positions> switched;
  do {
    switched = connection.next<broker::event::Positions>();
  } while (switched && switched->account_id == "DU111");
  ASSERT_TRUE(switched);
  EXPECT_EQ(*switched, (broker::event::Positions{"DU222", {}, asked}));
}

TEST(IbkrPositionPolling, AShutdownDuringItsSleepEndsItAtTheNextSliceWithoutAnEvent) {
  // A cycle of twenty seconds: only the test before each slice can end it in time.
  StartedConnection connection;
  std::this_thread::sleep_for(5 * quiet_polling.poll_slice);
  connection.broker->disconnect();
  ASSERT_TRUE(connection.lines.wait_for(polling_exited, generous));
  connection.polling.join();
  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  for (const auto& event : *rest) EXPECT_FALSE(std::holds_alternative<broker::event::Positions>(event));
  EXPECT_EQ(connection.lines.count(polling_exited), 1u);
}

TEST(IbkrPositionPolling, AShutdownDuringItsRequestStillSendsThatCycleThenEndsIt) {
  // TWS answers the snapshot's positions request, then holds the first cycle's until the test
  // answers it: the disconnect surely comes while that request is out.
  auto options = two_paper_accounts();
  options.answer_limits = {{61, 1}};
  StartedConnection connection(options, {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 1ms});
  ASSERT_TRUE(connection.fake.wait_until(
      [](const auto& frames) {
        return std::ranges::count_if(frames, [](const auto& f) { return !f.empty() && f[0] == "61"; }) == 2;
      },
      generous));
  connection.broker->disconnect();
  connection.fake.send_to_all(fake_tws::position_end());

  const auto rest = connection.rest_until_closed();
  ASSERT_TRUE(rest);
  const auto positions = std::ranges::count_if(
      *rest, [](const auto& event) { return std::holds_alternative<broker::event::Positions>(event); });
  EXPECT_EQ(positions, 1);
  EXPECT_EQ(connection.fake.received_with_id("61").size(), 2u);
}

TEST(IbkrPositionPolling, OnlyAFetchEndedByItsEndMarkerIsSentAndEveryFailedOneWritesOneLine) {
  // Each cycle's fetch answers alike. A failed one sends nothing, so the account keeps its
  // last report; the end marker alone is a flat account.
  const tws::Position row = [] {
    tws::Position position;
    position.account = "DU111";
    position.con_id = 5;
    position.symbol = "AAPL";
    position.quantity = -40;
    return position;
  }();
  const struct {
    const char* name;
    FetchScript script;
    const char* line;  // none: each cycle sends an empty list
  } cases[] = {
      {"refused",
       {.refusal = "TWS server version 100 has no positions", .replies = {}, .end = {}},
       "[ibkr] failed to fetch positions: TWS server version 100 has no positions"},
      {"ended by TWS's error",
       {.refusal = {}, .replies = {}, .end = {tws::StreamEnd::Why::Refused, "TWS error 1100: Connectivity lost"}},
       "[ibkr] failed to fetch positions: TWS error 1100: Connectivity lost"},
      {"timed out after a row",
       {.refusal = {}, .replies = {row}, .end = {tws::StreamEnd::Why::TimedOut, "timed out waiting for TWS"}},
       "[ibkr] failed to fetch positions: timed out waiting for TWS"},
      {"cut short by the connection's end",
       {.refusal = {}, .replies = {row}, .end = {tws::StreamEnd::Why::Closed, "TWS closed the connection"}},
       "[ibkr] failed to fetch positions: TWS closed the connection"},
      {"the end marker alone", {.refusal = {}, .replies = {tws::PositionEnd{}}, .end = {}}, nullptr},
  };
  for (const auto& row_case : cases) {
    SCOPED_TRACE(row_case.name);
    auto client = std::make_shared<ScriptedTwsApi>();
    client->position_rows = row_case.script;
    auto shutdown = std::make_shared<std::atomic<bool>>(false);
    CollectedLines lines;
    auto broker = std::make_shared<IbkrBroker>(shutdown, client, "DU111", lines.sink());
    auto started = ibkr_stream_starter(StreamParts{broker, shutdown, std::make_unique<ScriptedOrderUpdates>(),
                                                   std::make_unique<ScriptedPnl>()},
                                       {.poll_slice = 1ms, .poll_slices = 1, .order_idle_sleep = 1ms}, lines.sink())
                       .start();
    ASSERT_TRUE(started);
    const auto fetches = [&] { return std::ranges::count(client->log->calls_copy(), std::string("positions")); };
    const auto deadline = std::chrono::steady_clock::now() + generous;
    while (fetches() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    shutdown->store(true);
    ASSERT_TRUE(lines.wait_for(polling_exited, generous));
    started->thread.join();

    std::vector<broker::event::Positions> sent;
    for (;;) {
      auto event = started->events.recv_for(generous);
      if (!event) {
        EXPECT_EQ(event.error(), broker::RecvError::Closed);
        break;
      }
      if (auto* positions = std::get_if<broker::event::Positions>(&*event)) sent.push_back(std::move(*positions));
    }
    const auto fetched = static_cast<std::size_t>(fetches());
    EXPECT_GE(fetched, 3u);
    if (row_case.line) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(lines.count(row_case.line), fetched);
    } else {
      ASSERT_EQ(sent.size(), fetched);
      for (const auto& positions : sent) EXPECT_TRUE(positions.positions.empty());
    }
  }
}

}  // namespace
}  // namespace kestrune::ibkr::testing
