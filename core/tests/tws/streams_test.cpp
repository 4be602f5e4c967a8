// Subscriptions and request streams: how each ends, cancels sent at most once, time limits,
// and a server that closes, cuts a frame short or sends one too large.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "tws_test_support.h"

namespace kestrune::tws {
namespace {

using namespace std::chrono_literals;
using testing::connect_to;
using testing::patient_settings;
using testing::quick_settings;
using testing::read_until_end;
using testing::sample_data;
using testing::sample_options;

// Waits (briefly) until the order-update subscription has an update.
std::optional<Taken> next_update(OrderUpdates& updates) {
  // Polls every millisecond for up to 2 s, since try_next never waits; nullopt means nothing came
  // in time.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto taken = updates.try_next()) return taken;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// How a stream ends, after the replies that were already on their way.
StreamEnd end_of(RequestStream& stream) {
  // Skips the replies already queued and returns the StreamEnd carried by the first error.
  for (;;) {
    auto taken = stream.next();
    if (!taken) return taken.error();
  }
}

// Counts the frames the fake received under one message id, such as 93 for the P&L cancel.
std::size_t count_with_id(const fake_tws::FakeTws& fake, const std::string& id) {
  return fake.received_with_id(id).size();
}

TEST(TwsOrderUpdates, EveryOrderMessageArrivesAndTheTakeNeverWaits) {
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake, patient_settings());
  auto updates = *client->order_update_stream();
  // Nothing comes until the open orders are asked for: a take that waited for a message or
  // for a limit would take a minute, a busy machine takes far less than seconds to look.
  const auto started = std::chrono::steady_clock::now();
  // try_next must return at once with nothing, since no order message has been sent yet.
  EXPECT_FALSE(updates.try_next().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  auto open_orders = client->all_open_orders();
  ASSERT_TRUE(open_orders.has_value());
  (void)read_until_end<OpenOrder, OpenOrderEnd>(*open_orders);
  // Asking for open orders makes the fake send order 7 and its status. The subscription sees both,
  // in that order, besides the fetch itself.
  auto first = next_update(updates);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ(std::get<OpenOrder>(**first).order_id, 7);
  auto second = next_update(updates);
  ASSERT_TRUE(second && second->has_value());
  EXPECT_EQ(std::get<OrderStatus>(**second).status, "Submitted");

  // Unasked messages: an error for an order id, an execution and a commission report.
  fake.send_to_all(fake_tws::error_message(176, 7, 201, "Order rejected"));
  fake.send_to_all(
      fake_tws::execution_data(176, -1, fake_tws::working_apple_order(7, "DU1"),
                               {.execution_id = "exec-1", .side = "BOT", .shares = "4", .cumulative_quantity = "4"}));
  // A raw commission report frame for execution exec-1.
  fake.send_to_all({"59", "1", "exec-1", "1.0", "USD", "", "", ""});
  EXPECT_EQ(next_update(updates), std::optional<Taken>(ErrorNotice{7, 201, "Order rejected"}));
  // The execution carries the working order's contract and the account DU1 given to the fake.
  // Shares and cumulative quantity arrive as text and come out as doubles.
  EXPECT_EQ(next_update(updates), std::optional<Taken>(ExecutionData{.order_id = 7,
                                                                     .con_id = 265598,
                                                                     .symbol = "AAPL",
                                                                     .sec_type = "STK",
                                                                     .exchange = "SMART",
                                                                     .currency = "USD",
                                                                     .local_symbol = "AAPL",
                                                                     .execution_id = "exec-1",
                                                                     .time = "20240102 10:00:01",
                                                                     .account = "DU1",
                                                                     .side = "BOT",
                                                                     .shares = 4.0,
                                                                     .cumulative_quantity = 4.0}));
  EXPECT_EQ(next_update(updates), std::optional<Taken>(CommissionReport{}));

  // Destroying the client ends the subscription: the next take returns an end with reason Closed
  // instead of nothing.
  client.reset();
  const auto ended = updates.try_next();
  ASSERT_TRUE(ended.has_value());
  ASSERT_FALSE(ended->has_value());
  EXPECT_EQ(ended->error().why, StreamEnd::Why::Closed);
}

TEST(TwsPnl, UpdatesUntilTheLastHandleIsReleased) {
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  auto subscription = client->pnl("DU111", "");
  ASSERT_TRUE(subscription.has_value());
  // The first update carries request id 100, the first id drawn on this connection.
  EXPECT_EQ(subscription->next(), (Pnl{100, 12.5, std::nullopt, -3.25})) << "the largest double is absent";
  // The request frame carries the id, the account and the empty second argument.
  EXPECT_EQ(fake.received_with_id("92").at(0), (fake_tws::Fields{"92", "100", "DU111", ""}));

  // The blocking take ends once the client is gone, although the subscription lives.
  auto waiting = std::async(std::launch::async, [&] { return subscription->next(); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  client.reset();
  // Resetting the client must wake the blocked take within 2 s.
  ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), std::nullopt);
  // Assigning an error drops the subscription after its connection is gone, and no cancel frame
  // may go out.
  subscription = std::unexpected(TwsError{});
  EXPECT_EQ(count_with_id(fake, "93"), 0u) << "a closed connection has nothing to cancel";
}

TEST(TwsPnl, ReleasingTheSubscriptionCancelsItOnceAndAnErrorEndsIt) {
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  {
    auto subscription = client->pnl("DU111", "");
    ASSERT_TRUE(subscription.has_value());
    ASSERT_TRUE(subscription->next().has_value());
    // The moved-to handle and the moved-from one both end at the brace, yet only one cancel may
    // result.
    auto moved = std::move(*subscription);
  }
  // The single cancel frame carries request id 100.
  EXPECT_TRUE(fake.wait_until([](const auto& frames) { return frames.back() == fake_tws::Fields{"93", "100"}; }, 2s));
  EXPECT_EQ(count_with_id(fake, "93"), 1u);

  auto subscription = client->pnl("DU111", "");
  ASSERT_TRUE(subscription->next().has_value());
  // The second subscription took id 101. Notice 321 under that id refuses it, so the next take
  // returns nothing.
  fake.send_to_all(fake_tws::error_message(176, 101, 321, "Error validating request"));
  EXPECT_EQ(subscription->next(), std::nullopt);
}

TEST(TwsPnl, NoticesAboutOrdersNeverEndIt) {
  auto options = sample_options();
  // TWS's first order id where request ids once started: an order and the subscription would
  // share an id if the two sequences were apart.
  options.data.next_order_id = 9000;
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  auto subscription = client->pnl("DU111", "");
  ASSERT_TRUE(subscription->next().has_value());
  // Reads the subscription's request id from its frame.
  const std::int64_t request_id = std::stoll(fake.received_with_id("92").at(0).at(1));

  // Our order cancelled: TWS answers with its status and notice 202 for the order's id.
  const std::int64_t order_id = *client->next_order_id();
  // Orders and requests draw from one counter, so the next order id differs from the
  // subscription's.
  EXPECT_NE(order_id, request_id);
  ContractSpec contract;
  contract.symbol = "AAPL";
  ASSERT_TRUE(client->place_order(order_id, contract, {"BUY", 1, "MKT", {}, {}, "DAY", "DU111"}));
  auto cancel = client->cancel_order(order_id, "");
  ASSERT_TRUE(cancel->next().has_value());
  // The 202 notice for our own cancel goes to the cancel stream and leaves the subscription alone.
  EXPECT_EQ(cancel->next(), Taken(ErrorNotice{order_id, 202, "Order Canceled - reason:"}));

  // An order placed elsewhere that has the subscription's id: its notice goes to its cancel.
  auto foreign = client->cancel_order(request_id, "");
  const auto notice = foreign->next();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(std::get<ErrorNotice>(*notice).code, 10147);

  fake.push_pnl({"20", "1", "2"});
  // A fresh update still arrives under the same id.
  EXPECT_EQ(subscription->next(), (Pnl{request_id, 20.0, 1.0, 2.0})) << "the subscription lives on";
}

TEST(TwsPnl, AnOrderNoticeUnderItsIdWithNoCancelOfOursLeavesItRunning) {
  fake_tws::FakeTws fake(sample_options());
  auto client = connect_to(fake);
  auto updates = *client->order_update_stream();
  auto subscription = client->pnl("DU111", "");
  ASSERT_TRUE(subscription->next().has_value());
  const std::int64_t request_id = std::stoll(fake.received_with_id("92").at(0).at(1));

  // As TWS reports an order of another client, or one placed in TWS itself, with that id.
  for (const int code : {202, 399, 201, 161, 404, 10147, 10148, 2109}) {
    fake.send_to_all(fake_tws::error_message(176, request_id, code, "about an order"));
    fake.push_pnl({"20", "1", "2"});
    EXPECT_EQ(subscription->next(), (Pnl{request_id, 20.0, 1.0, 2.0})) << code;
    EXPECT_EQ(next_update(updates), std::optional<Taken>(ErrorNotice{request_id, code, "about an order"})) << code;
  }
  // Nor does an order status or a notice under that id that cannot be read.
  fake.send_to_all({"3", std::to_string(request_id), "Submitted", "not a number"});
  fake.send_to_all({"4", "2", std::to_string(request_id), "not a code", "unreadable"});
  fake.push_pnl({"21", "1", "2"});
  EXPECT_EQ(subscription->next(), (Pnl{request_id, 21.0, 1.0, 2.0}));
}

// Version 126 is one below what P&L needs, and the refusal comes before any frame 92 is sent.
TEST(TwsPnl, RefusedBelowServer127) {
  fake_tws::FakeTws fake(sample_options(126));
  auto client = connect_to(fake);
  const auto subscription = client->pnl("DU111", "");
  ASSERT_FALSE(subscription.has_value());
  EXPECT_EQ(subscription.error().text, "TWS server version 126 does not support P&L (needs 127)");
  EXPECT_EQ(count_with_id(fake, "92"), 0u);
}

TEST(TwsRequestStreams, OnlyANoticeRefusingTheRequestEndsIt) {
  auto options = sample_options();
  // The fake never answers searches, so the test sends each reply itself under the request id it
  // reads from the frame.
  options.silent_requests = {81};
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  // Starts a search and returns it with its request id once TWS has it.
  const auto search = [&] {
    // Search frames are counted before starting, so the wait knows when the new one has arrived
    // and where its frame sits.
    const auto before = std::ssize(fake.received_with_id("81"));
    auto result = std::async(std::launch::async, [&] { return client->matching_symbols("AAPL"); });
    EXPECT_TRUE(fake.wait_until(
        [&](const auto& frames) {
          return std::ranges::count_if(frames, [](const auto& f) { return !f.empty() && f[0] == "81"; }) > before;
        },
        2s));
    return std::pair{std::move(result),
                     std::stoll(fake.received_with_id("81").at(static_cast<std::size_t>(before)).at(1))};
  };

  auto [answered, answered_id] = search();
  // Notice 202 is about orders, so it does not end the search; the samples sent after it complete
  // the search.
  fake.send_to_all(fake_tws::error_message(176, answered_id, 202, "Order Canceled - reason:"));
  fake.send_to_all(fake_tws::symbol_samples(176, answered_id, sample_data().symbol_samples));
  const auto found = answered.get();
  ASSERT_TRUE(found.has_value()) << found.error().text;
  EXPECT_EQ(found->size(), 1u);

  auto [refused, refused_id] = search();
  // Notice 322 refuses the request and ends the search with its code and text.
  fake.send_to_all(fake_tws::error_message(176, refused_id, 322, "Error processing request"));
  const auto failed = refused.get();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "TWS error 322: Error processing request");
}

TEST(TwsRequestStreams, TheCancelGoesOutAtMostOnce) {
  auto options = sample_options();
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  {
    // Read to its end, then dropped at the brace.
    auto summary = client->account_summary("All", "NetLiquidation");
    (void)read_until_end<AccountSummaryRow, AccountSummaryEnd>(*summary);
  }
  {
    auto summary = client->account_summary("All", "NetLiquidation");
    summary->cancel();
    summary->cancel();
    // After cancel is called twice, the stream ends with reason Closed.
    EXPECT_EQ(end_of(*summary).why, StreamEnd::Why::Closed);
  }
  {
    auto positions = client->positions();
    const auto rows = read_until_end<Position, PositionEnd>(*positions);
    EXPECT_EQ(rows.size(), 2u);
  }
  { auto open_orders = client->all_open_orders(); }
  EXPECT_TRUE(fake.wait_until(
      [](const auto& frames) {
        return std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f[0] == "63"; }) == 2 &&
               std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f[0] == "64"; }) == 1;
      },
      2s));
  // Summaries 100 and 101 each got exactly one cancel: the first after being read to its end, the
  // second although cancel was called twice and the stream then dropped.
  EXPECT_EQ(fake.received_with_id("63"), (std::vector<fake_tws::Fields>{{"63", "1", "100"}, {"63", "1", "101"}}));
  // Exactly one frame with id 64 came from the fetches above.
  EXPECT_EQ(count_with_id(fake, "64"), 1u);

  // Dropped while still open, and after the connection ended: no second cancel, none at all.
  auto open = client->account_summary("All", "NetLiquidation");
  // The third summary is still open when the connection ends.
  client.reset();
  EXPECT_EQ(end_of(*open).why, StreamEnd::Why::Closed);
  open = std::unexpected(TwsError{});
  // Still two: the summary dropped after the connection ended sent no cancel.
  EXPECT_EQ(count_with_id(fake, "63"), 2u);
}

TEST(TwsRequestStreams, WaitsHaveTimeLimitsWhenTwsStaysSilent) {
  auto options = sample_options();
  // The fake stays silent on cancel, contract details, positions and search, so only the 50 ms
  // limits can end those waits.
  options.silent_requests = {4, 9, 61, 81};
  fake_tws::FakeTws fake(options);
  auto settings = patient_settings();
  settings.lookup_timeout = 50ms;
  settings.cancel_timeout = 50ms;
  settings.fetch_quiet_timeout = 50ms;
  auto client = connect_to(fake, settings);

  const auto started = std::chrono::steady_clock::now();
  // The two lookups fail with the timeout text, while the cancel and positions streams end with
  // reason TimedOut.
  EXPECT_EQ(client->matching_symbols("AAPL").error().text, "timed out waiting for TWS");
  ContractSpec contract;
  contract.symbol = "AAPL";
  EXPECT_EQ(client->contract_details(contract).error().text, "timed out waiting for TWS");
  auto cancel = client->cancel_order(7, "");
  EXPECT_EQ(end_of(*cancel).why, StreamEnd::Why::TimedOut);
  auto positions = client->positions();
  EXPECT_EQ(end_of(*positions).why, StreamEnd::Why::TimedOut);
  // Far from the 200 ms of the four limits and from any other limit of the client.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  // A second positions fetch waits its turn for at most the same limit.
  const auto second = client->positions();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().text, "timed out waiting for an earlier request of the same kind");
}

TEST(TwsRequestStreams, AnErrorWithoutIdEndsThePositionsAndOpenOrdersFetches) {
  auto options = sample_options();
  // Positions and open orders are left unanswered and the quiet limit is 10 s, so only the notice
  // can end them quickly.
  options.silent_requests = {16, 61};
  fake_tws::FakeTws fake(options);
  auto settings = quick_settings();
  settings.fetch_quiet_timeout = 10s;
  auto client = connect_to(fake, settings);
  auto positions = client->positions();
  auto open_orders = client->all_open_orders();
  // Waits for the open-orders frame, which goes out after the positions one.
  ASSERT_TRUE(fake.wait_until([](const auto& frames) { return frames.back()[0] == "16"; }, 2s));

  const auto started = std::chrono::steady_clock::now();
  // Code 2104 under id -1 is only information and must end nothing. The 1100 after it ends both
  // fetches with reason Refused.
  fake.send_to_all(fake_tws::error_message(176, -1, 2104, "Market data farm connection is OK:usfarm"));
  fake.send_to_all(fake_tws::error_message(176, -1, 1100, "Connectivity between IB and TWS has been lost."));
  const StreamEnd refused{StreamEnd::Why::Refused, "TWS error 1100: Connectivity between IB and TWS has been lost."};
  EXPECT_EQ(end_of(*positions), refused) << "the information notice before it ended nothing";
  EXPECT_EQ(end_of(*open_orders), refused);
  // Well below the 10 s quiet limit, so the notice ended the fetches, not the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(TwsConnectionEnd, APositionsFetchCutShortEndsWithTheConnectionNotWithItsEndMarker) {
  // The rows that came are handed out; what follows says the list was never finished.
  auto options = sample_options();
  options.silent_requests = {61};
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  auto positions = client->positions();
  ASSERT_TRUE(fake.wait_until([](const auto& frames) { return frames.back()[0] == "61"; }, 2s));
  // One row is sent, then the fake drops the connection before any end marker.
  fake.send_to_all(fake_tws::position(sample_data().positions.at(0)));
  fake.disconnect_all();
  const auto row = positions->next();
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(std::holds_alternative<Position>(*row));
  // The stream ends with reason Closed rather than the normal end, so a caller can tell the list
  // is incomplete.
  EXPECT_EQ(end_of(*positions), (StreamEnd{StreamEnd::Why::Closed, "TWS closed the connection"}));
}

TEST(TwsConnectionEnd, ServerClosingMidFrameEndsEveryStream) {
  auto options = sample_options();
  // The fake closes partway through its reply to an account summary.
  options.close_mid_frame_on_requests = {62};
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  auto pnl = client->pnl("DU111", "");
  ASSERT_TRUE(pnl->next().has_value());
  // A second take on the P&L blocks in the background until the connection ends.
  auto waiting = std::async(std::launch::async, [&] { return pnl->next(); });
  auto updates = client->order_update_stream();

  auto summary = client->account_summary("All", "NetLiquidation");
  const auto ended = summary->next();
  ASSERT_FALSE(ended.has_value());
  // The summary's end gives the mid-message reason.
  EXPECT_EQ(ended.error(), (StreamEnd{StreamEnd::Why::Closed, "TWS closed the connection in the middle of a message"}));
  ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), std::nullopt);
  // The update subscription taken before the close has ended as well.
  EXPECT_FALSE(updates->try_next()->has_value());
  // Calls made after the close report why the connection ended.
  EXPECT_EQ(client->matching_symbols("A").error().text, "TWS closed the connection in the middle of a message");
  EXPECT_EQ(client->order_update_stream().error().text, "TWS closed the connection in the middle of a message")
      << "a new subscription on a closed connection says why it closed";
  // The accounts read during the handshake stay available after the close.
  EXPECT_EQ(client->managed_accounts(), (std::vector<std::string>{"DU111", "DU222"}));
}

TEST(TwsConnectionEnd, AnOversizedFrameDropsTheConnection) {
  auto options = sample_options();
  options.oversize_on_requests = {81};
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  // 16777217 bytes is one past 16 MiB (16 × 1048576 = 16777216), so the frame is refused and the
  // connection dropped.
  EXPECT_EQ(client->matching_symbols("AAPL").error().text, "TWS sent a frame of 16777217 bytes, over the 16 MiB limit");
  // Any later call fails, since the connection is gone.
  EXPECT_FALSE(client->place_order(1, {}, {}).has_value());
}

TEST(TwsConnectionEnd, AMalformedReplyEndsOnlyItsRequest) {
  auto options = sample_options();
  options.silent_requests = {81};
  fake_tws::FakeTws fake(options);
  auto client = connect_to(fake);
  auto search = std::async(std::launch::async, [&] { return client->matching_symbols("AAPL"); });
  ASSERT_TRUE(fake.wait_until([](const auto& frames) { return frames.back()[0] == "81"; }, 2s));
  const std::string request_id = fake.received_with_id("81").at(0).at(1);
  // A reply 79 under the search's id whose fields cannot be read the way that reply needs.
  fake.send_to_all({"79", request_id, "5", "1"});
  // Only the search fails; the connection stays up for the positions fetch below.
  EXPECT_EQ(search.get().error().text, "TWS sent a message 79 that could not be read");

  auto positions = client->positions();
  const auto rows = read_until_end<Position, PositionEnd>(*positions);
  EXPECT_EQ(rows.size(), 2u) << "the connection still works";
}

}  // namespace
}  // namespace kestrune::tws
