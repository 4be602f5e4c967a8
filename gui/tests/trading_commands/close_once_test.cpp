// A close never asks for shares that already work against the position, and always closes
// what is open. The broker's reports reach the state and the close watch through the real
// event forwarder, one event at a time, as both brokers deliver them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "forwarder/forward_broker_events.h"
#include "trading/placed_order_id.h"
#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using namespace std::chrono_literals;

model::Order order(std::string id, std::string side, double quantity, std::string status, double filled = 0) {
  model::Order placed;
  placed.order_id = std::move(id);
  placed.instrument = "AAPL";
  placed.side = std::move(side);
  placed.quantity = quantity;
  placed.status = std::move(status);
  placed.filled_quantity = filled;
  return placed;
}

model::Order of_account(model::Order placed, std::string account) {
  placed.account = std::move(account);
  return placed;
}

// A row of the tables of reports: from a position of `held`, what happens (`then`), then
// Close: its outcome and the order it sends, if any.
struct CloseCase {
  const char* name;
  double held;
  std::function<void()> then;
  CommandOutcome outcome;
  const char* sent;
};

class CloseOnce : public TradingFixture {
 protected:
  CloseOnce() = default;
  explicit CloseOnce(AppSettings timings) : TradingFixture(timings) {}

  void SetUp() override {
    hold({position("AAPL", 100)});
    start_watch();
    connect();
    gui->stop_flag.store(connection);
    forwarding = std::async(std::launch::async, [this] {
      forwarder::forward_broker_events(app, broker->stream_starter(), gui, connection.get_token(), {.event_wait = 20ms},
                                       {});
    });
    events = broker->take_event_sender(5s);
    ASSERT_TRUE(events.has_value());
  }

  void TearDown() override {
    connection.request_stop();
    events.reset();
    forwarding.wait();
  }

  // A fresh connection's close watch, as connect makes it from the account state, with these
  // orders resting under `account` before it, and the positions as the connect read them; the
  // watch's clock is the test's.
  void start_watch(std::vector<model::Order> resting = {}, const std::string& account = "A1",
                   state::SnapshotPositions positions = state::SnapshotPositions::Reported) {
    gui->state.with([&](std::optional<state::AppState>& state) {
      state::AppState snapshot = *state;
      if (account == "A1") {
        snapshot.orders = std::move(resting);
      } else {
        snapshot.buffered_orders[account] = std::move(resting);
      }
      gui->close_watch.store(closing::CloseWatch::from_snapshot(
          snapshot, {.clock = [now = now] { return *now; }, .report_timings = {}}, positions));
    });
  }

  // Sends the event and waits until the forwarder has handled it: a marker sent after it
  // comes back to the page.
  void report(broker::BrokerEvent event) {
    events->send(std::move(event));
    const std::size_t before = app->events().size();
    events->send(broker::event::ShortLocateDestinations{{"marker"}});
    ASSERT_TRUE(app->wait_for_events(before + 1, 5s));
    ASSERT_TRUE(eventually_seen("short-locate-destinations", before));
  }

  void report_orders(std::vector<model::Order> orders, std::string account = "A1") {
    report(broker::event::Orders{std::move(account), std::move(orders)});
  }

  // The account's whole position list: AAPL at `held`, or none when flat; pushed, or the
  // answer to a request sent at `asked`.
  void report_position(double held, std::string account = "A1",
                       std::optional<std::chrono::steady_clock::time_point> asked = {}) {
    std::vector<model::Position> positions;
    if (held != 0.0) positions.push_back(position("AAPL", held));
    report(broker::event::Positions{std::move(account), std::move(positions), asked});
  }

  // The broker takes the next close as the order `id`, as dxTrade answers.
  void next_close_is_order(const std::string& id) {
    broker->script().place_order.then(std::string(R"({"orderId":)" + id + "}"));
  }

  // A close of `fraction` whose call the broker holds (to answer it as order 103) while the
  // order stream reports order 103 for `quantity`, as IBKR's may.
  void close_reported_before_its_reply(double fraction, double quantity) {
    broker->script().place_order.then(std::string("Order 103 submitted"));
    broker->hold("place_order");
    ASSERT_TRUE(
        call("close_symbol_position", R"({"symbol":"AAPL","fraction":)" + std::to_string(fraction) + "}", "first"));
    ASSERT_TRUE(broker->wait_for_calls("place_order", 1, 5s));
    report_orders({order("103", "SELL", quantity, "SUBMITTED")});
  }

  CommandOutcome close(double fraction = 1.0) {
    return outcome_of("close_symbol_position", R"({"symbol":"AAPL","fraction":)" + std::to_string(fraction) + "}");
  }

  std::vector<std::string> orders_sent() {
    std::vector<std::string> sent;
    for (const auto& call : broker->calls()) {
      if (call.starts_with("place_order(")) sent.push_back(call);
    }
    return sent;
  }

  // Close: its outcome, and the one order it sent (`sent` shares on `side`), or nothing sent.
  void expect_close(double fraction, const CommandOutcome& outcome, const char* sent, const char* side = "SELL") {
    const std::size_t before = orders_sent().size();
    EXPECT_EQ(close(fraction), outcome);
    if (sent) {
      ASSERT_EQ(orders_sent().size(), before + 1);
      EXPECT_EQ(orders_sent().back(), sell(sent, side));
    } else {
      EXPECT_EQ(orders_sent().size(), before);
    }
  }

  static std::string sell(const char* quantity, const char* side = "SELL") {
    return std::string(R"(place_order("AAPL", ")") + side + R"(", "MARKET", )" + quantity +
           R"(, None, None, "DAY", Some("CLOSING"), None))";
  }

  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());

  std::stop_source connection;
  std::future<void> forwarding;
  std::optional<broker::Sender<broker::BrokerEvent>> events;

 private:
  bool eventually_seen(const std::string& name, std::size_t after) {
    for (std::size_t count = after + 1; app->wait_for_events(count, 5s); ++count) {
      if (app->events()[count - 1].event == name) return true;
    }
    return false;
  }
};

const CommandOutcome placed = "\"fake: order placed\"";
const CommandOutcome all_working = std::unexpected("SELL 100 AAPL working");
const CommandOutcome all_filled = std::unexpected("SELL 100 AAPL filled");

TEST_F(CloseOnce, ASecondCloseWhileTheFirstIsWithTheBrokerSendsNothing) {
  broker->hold("place_order");
  ASSERT_TRUE(call("close_symbol_position", R"({"symbol":"AAPL","fraction":1})", "first"));
  ASSERT_TRUE(broker->wait_for_calls("place_order", 1, 5s));
  EXPECT_EQ(close(), all_working);
  // The half close of the hotkey, too, and with the symbol typed in lower case.
  EXPECT_EQ(outcome_of("close_symbol_position", R"({"symbol":"aapl","fraction":0.5})"), all_working);
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.replies()[2].tag, "first");
  EXPECT_EQ(replies.replies()[2].outcome, placed);
  EXPECT_EQ(orders_sent(), std::vector{sell("100.0")});
}

TEST_F(CloseOnce, ACloseCountsWhileItWorksAndItsFillUntilAPositionReportShowsIt) {
  next_close_is_order("77");
  ASSERT_EQ(close(), CommandOutcome(R"("{\"orderId\":77}")"));
  EXPECT_EQ(close(), all_working);

  report_orders({order("77", "SELL", 100, "WORKING")});
  EXPECT_EQ(close(), all_working);
  // Filled, but no position report since (IBKR reports positions every ten seconds), then
  // one that still holds the old quantity: it may have been taken before the fill.
  report_orders({order("77", "SELL", 100, "FILLED", 100)});
  EXPECT_EQ(close(), all_filled);
  report_position(100);
  EXPECT_EQ(close(), all_filled);
  report_position(0);
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("No position found for AAPL")));
  EXPECT_EQ(orders_sent().size(), 1u);
}

TEST_F(CloseOnce, AFilledOrderReportedBeforeItsFillsCountsItsFill) {
  // TWS may report a filled order before the status that carries its filled quantity.
  next_close_is_order("77");
  ASSERT_TRUE(close());
  report_orders({order("77", "SELL", 100, "FILLED")});
  EXPECT_EQ(close(), all_filled);
  report_orders({order("77", "SELL", 100, "FILLED", 100)});
  EXPECT_EQ(close(), all_filled);
  EXPECT_EQ(orders_sent().size(), 1u);
}

TEST_F(CloseOnce, AReportFromBetweenTwoClosesFillsShowsTheFirstOnly) {
  // Half closed, then the rest: both fill. A report of 50 was taken between the two fills,
  // whether the first fill was reported alone before it or not.
  for (const bool first_fill_reported_alone : {false, true}) {
    SCOPED_TRACE(first_fill_reported_alone);
    start_watch();
    report_position(100);
    next_close_is_order("77");
    ASSERT_TRUE(close(0.5));
    next_close_is_order("78");
    ASSERT_EQ(close(), CommandOutcome(R"({"status":"SELL 50 AAPL sent, 50 working","reply":"{\"orderId\":78}"})"));
    report_orders({order("77", "SELL", 50, "FILLED", 50)});
    if (first_fill_reported_alone) report_position(50);
    report_orders({order("78", "SELL", 50, "FILLED", 50)});
    report_position(50);
    EXPECT_EQ(close(), CommandOutcome(std::unexpected("SELL 50 AAPL filled")));
    report_position(0);
    EXPECT_EQ(close(), CommandOutcome(std::unexpected("No position found for AAPL")));
  }
  EXPECT_EQ(orders_sent().size(), 4u);
}

TEST_F(CloseOnce, AnotherOrdersReportLeavesAWorkingCloseCounted) {
  // IBKR reports one order per event; the state then holds that order only.
  broker->script().place_order.then(std::string("Order 103 submitted"));
  ASSERT_EQ(close(), CommandOutcome("\"Order 103 submitted\""));
  report_orders({order("103", "SELL", 100, "PRESUBMITTED")});
  report_orders({order("7", "BUY", 10, "CANCELLED")});
  EXPECT_EQ(close(), all_working);

  // A resting closing limit reported at connect, then any other order's report.
  start_watch();
  report_orders({order("5", "SELL", 100, "SUBMITTED")});
  report_orders({order("8", "BUY", 10, "SUBMITTED")});
  EXPECT_EQ(close(), all_working);
  EXPECT_EQ(orders_sent().size(), 1u);
}

TEST_F(CloseOnce, AReportTakenBeforeOrBetweenFillsNeverFreesWhatIsSoldAndNeverHoldsBackWhatIsBoughtAgain) {
  // IBKR's shape: one order per report, positions every ten seconds, a position report that
  // may arrive just before its fill's order report. The close of 100 from a position of
  // `held` is order 77; its fills and other orders' fills follow, with position reports
  // taken anywhere between them; then Close again.
  const CloseCase cases[] = {
      {"closed and bought back, the reports still at the old quantity", 100,
       [this] {
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         report_orders({order("78", "BUY", 100, "FILLED", 100)});
         report_position(100);
       },
       placed, "100.0"},
      {"a short closed and sold short again, the reports still at the old quantity", -100,
       [this] {
         report_orders({order("77", "BUY", 100, "FILLED", 100)});
         report_orders({order("78", "SELL", 100, "FILLED", 100)});
         report_position(-100);
       },
       placed, "100.0"},
      {"filled in two executions, a report from between", 100,
       [this] {
         report_orders({order("77", "SELL", 100, "PARTIALLY_FILLED", 40)});
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         report_position(60);
       },
       std::unexpected("SELL 60 AAPL filled"), nullptr},
      {"another order bought between, a report from between", 100,
       [this] {
         report_orders({order("80", "BUY", 10, "FILLED", 10)});
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         report_position(110);
       },
       R"({"status":"SELL 10 AAPL sent, 100 filled","reply":"fake: order placed"})", "10.0"},
      {"another order sold between, a report from between", 100,
       [this] {
         report_orders({order("80", "SELL", 30, "FILLED", 30)});
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         report_position(70);
       },
       std::unexpected("SELL 100 AAPL filled"), nullptr},
      {"filled, a report at the old quantity", 100,
       [this] {
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         *now += 14s;
         report_position(100);
       },
       all_filled, nullptr},
      {"filled, a report at the old quantity more than 15 s later", 100,
       [this] {
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         *now += 16s;
         report_position(100);
       },
       placed, "100.0"},
      {"the flat report before the close's fill, then bought back", 100,
       [this] {
         report_orders({order("77", "SELL", 100, "SUBMITTED")});
         report_position(0);
         *now += 30ms;
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         *now += 5s;
         report_orders({order("78", "BUY", 100, "FILLED", 100)});
         *now += 5s;
         report_position(100);
       },
       placed, "100.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold({position("AAPL", row.held)});
    start_watch();
    broker->script().place_order.then(std::string("Order 77 submitted"));
    ASSERT_TRUE(close());
    row.then();
    expect_close(1.0, row.outcome, row.sent, row.held > 0 ? "SELL" : "BUY");
  }
}

TEST_F(CloseOnce, LateOrderReportsAndSlowPositionRepliesNeitherSellAFillAgainNorHoldAnOpenPositionBack) {
  // From a position of `held`, as the broker reports it: polls the program asked for (IBKR
  // and the refresh) whose replies come late, order reports that come after the position
  // that holds their fill, and dxTrade's pushes; then Close.
  const auto close_filled = [this](const char* id, double quantity) {
    report_orders({order(id, "SELL", quantity, "FILLED", quantity)});
  };
  const auto slow_poll_taken_before_the_fill = [this, close_filled](std::chrono::seconds reply_after) {
    return [this, close_filled, reply_after] {
      ASSERT_TRUE(close());
      const auto asked = *now;
      *now += 10ms;
      close_filled("77", 100);
      *now = asked + reply_after;
      report_position(100, "A1", asked);
    };
  };
  const auto buy_reported_after_the_poll = [this, close_filled](std::chrono::milliseconds status_after) {
    return [this, close_filled, status_after] {
      const auto asked = *now;
      *now += 100ms;
      report_position(150, "A1", asked);
      *now += status_after;
      report_orders({order("80", "BUY", 50, "FILLED", 50)});
      ASSERT_TRUE(close());
      ASSERT_EQ(orders_sent().back(), sell("150.0"));
      close_filled("77", 150);
    };
  };
  const CloseCase cases[] = {
      {"a poll asked before the close's fill, its reply 16 s after it asked", 100, slow_poll_taken_before_the_fill(16s),
       all_filled, nullptr},
      {"a poll asked before the close's fill, its reply 29 s after it asked", 100, slow_poll_taken_before_the_fill(29s),
       all_filled, nullptr},
      {"a buy never reported, shown by a poll asked after the close's fill", 100,
       [this, close_filled] {
         ASSERT_TRUE(close());
         close_filled("77", 100);
         *now += 10ms;
         const auto asked = *now;
         *now += 16s;
         report_position(100, "A1", asked);
       },
       placed, "100.0"},
      {"a buy's Filled status 1.001 s after the poll that holds it, then the close filled", 100,
       buy_reported_after_the_poll(1001ms), std::unexpected("SELL 150 AAPL filled"), nullptr},
      {"a buy's Filled status 3 s after the poll that holds it, then the close filled", 100,
       buy_reported_after_the_poll(3s), std::unexpected("SELL 150 AAPL filled"), nullptr},
      {"a half close's Filled status 2.5 s after the poll that holds it", 100,
       [this, close_filled] {
         ASSERT_TRUE(close(0.5));
         report_orders({order("77", "SELL", 50, "WORKING")});
         const auto asked = *now;
         *now += 100ms;
         report_position(50, "A1", asked);
         EXPECT_EQ(close(), CommandOutcome(std::unexpected("SELL 50 AAPL working")));
         *now += 2500ms;
         close_filled("77", 50);
       },
       placed, "50.0"},
      {"a dxTrade order push 4.6 s after its position push, a minute later", 200,
       [this, close_filled] {
         report_orders({order("80", "SELL", 60, "WORKING")});
         report_position(140);
         *now += 4600ms;
         close_filled("80", 60);
         *now += 60s;
       },
       CommandOutcome("\"Order 77 submitted\""), "140.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold({position("AAPL", row.held)});
    start_watch();
    broker->script().place_order.then(std::string("Order 77 submitted"));
    row.then();
    expect_close(1.0, row.outcome, row.sent);
  }
}

TEST_F(CloseOnce, TheSameReportsAndFillsGiveTheSameCloseWhenEverTheTraderPressed) {
  // Replays with the times each event reached the program, from a position of `held`; a
  // press between them (refused) changes nothing of what the last Close sends.
  std::chrono::steady_clock::time_point start;
  const auto at = [this, &start](std::chrono::milliseconds since_start) { *now = start + since_start; };
  const auto asked_at = [&start](std::chrono::milliseconds since_start) { return start + since_start; };
  // IBKR: a buy whose fill reaches the program 38.5 s late, so polls show 160 that no fill
  // seen explains; a close of 160 placed and cancelled meanwhile; then a sell of 60 fills.
  const auto late_buy_report = [&, this](bool pressed_between) {
    return [&, this, pressed_between] {
      at(1s);
      report_orders({order("700", "BUY", 60, "WORKING")});
      at(10200ms);
      report_position(160, "A1", asked_at(10s));
      at(20200ms);
      report_position(160, "A1", asked_at(20s));
      at(25s);
      report_orders({order("701", "SELL", 160, "WORKING")});
      if (pressed_between) {
        at(30s);
        expect_close(1.0, std::unexpected("SELL 160 AAPL working"), nullptr);
      }
      at(35s);
      report_orders({order("701", "SELL", 160, "CANCELLED")});
      at(40s);
      report_orders({order("700", "BUY", 60, "FILLED", 60)});
      at(44s);
      report_orders({order("703", "SELL", 60, "WORKING")});
      report_orders({order("703", "SELL", 60, "FILLED", 60)});
      at(46s);
    };
  };
  // A poll asked at 30.7 s whose reply comes at 58 s, after fills summed up since; before
  // the request, 900 bought and sold.
  const auto slow_poll_after_a_large_round_trip = [&, this](bool pressed_between) {
    return [&, this, pressed_between] {
      at(5s);
      report_orders({order("80", "BUY", 900, "FILLED", 900)});
      at(6s);
      report_orders({order("81", "SELL", 900, "FILLED", 900)});
      at(32s);
      report_orders({order("82", "SELL", 50, "FILLED", 50)});
      at(33s);
      report_orders({order("83", "BUY", 50, "FILLED", 50)});
      at(34200ms);
      report_position(100, "A1", asked_at(34s));
      at(40s);
      report_orders({order("84", "SELL", 100, "WORKING")});
      at(50s);
      if (pressed_between) {
        expect_close(1.0, all_working, nullptr);
      } else {
        report_position(100, "A1", asked_at(49800ms));
      }
      at(55s);
      report_orders({order("84", "SELL", 100, "CANCELLED")});
      at(58s);
      report_position(100, "A1", asked_at(30700ms));
      at(60s);
    };
  };
  const CloseCase cases[] = {
      {"IBKR: a buy reported late, a press at 30 s", 100, late_buy_report(true),
       R"({"status":"SELL 100 AAPL sent, 60 filled","reply":"fake: order placed"})", "100.0"},
      {"IBKR: a buy reported late, no press", 100, late_buy_report(false),
       R"({"status":"SELL 100 AAPL sent, 60 filled","reply":"fake: order placed"})", "100.0"},
      {"dxTrade: a half close's position pushed before its statuses", 300,
       [&, this] {
         next_close_is_order("77");
         ASSERT_TRUE(close(0.5));
         at(100ms);
         report_orders({order("77", "SELL", 150, "WORKING")});
         at(1s);
         report_position(270);
         at(2s);
         report_position(150);
         at(25s);
         expect_close(1.0, std::unexpected("SELL 150 AAPL working"), nullptr);
         at(32700ms);
         report_orders({order("77", "SELL", 150, "PARTIALLY_FILLED", 30)});
         report_orders({order("77", "SELL", 150, "FILLED", 150)});
         at(58700ms);
       },
       placed, "150.0"},
      {"dxTrade: another client's sell after a report that is firm at the close's fill", -100,
       [&, this] {
         next_close_is_order("77");
         ASSERT_TRUE(close());
         at(100ms);
         report_orders({order("77", "BUY", 100, "FILLED", 100)});
         at(1s);
         report_position(0);
         at(5s);
         report_position(-10);
         at(33s);
       },
       placed, "10.0"},
      {"a slow poll over fills that a refresh showed first", 300,
       [&, this] {
         next_close_is_order("77");
         ASSERT_TRUE(close(0.5));
         at(100ms);
         report_orders({order("77", "SELL", 150, "WORKING")});
         at(10672ms);
         report_orders({order("77", "SELL", 150, "PARTIALLY_FILLED", 75)});
         at(11259ms);
         report_orders({order("77", "SELL", 150, "FILLED", 150)});
         at(28376ms);
         report_position(150, "A1", asked_at(25522ms));
         at(28427ms);
         report_position(150, "A1", asked_at(10s));
         at(32966ms);
       },
       placed, "150.0"},
      {"a slow poll over summed fills, a press between", 100, slow_poll_after_a_large_round_trip(true), placed,
       "100.0"},
      {"a slow poll over summed fills, a refresh between", 100, slow_poll_after_a_large_round_trip(false), placed,
       "100.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold({position("AAPL", row.held)});
    start_watch();
    start = *now;
    row.then();
    expect_close(1.0, row.outcome, row.sent, row.held > 0 ? "SELL" : "BUY");
  }
}

TEST_F(CloseOnce, AFailedPositionFetchNeverSellsAFillAgainWhenEverTheTraderPresses) {
  // IBKR: the poll asked at 11.6 s fails, and sends nothing; or, as a broker might, sends the
  // account as flat at 11.9 s. A report that says so, false as it is, may fit only where a
  // fill seen later moved the position, but the next poll, asked after it, shows it was taken
  // before that fill. Each row replays the events, with the times they reached the program,
  // up to its press, then presses Close there.
  std::chrono::steady_clock::time_point start;
  const auto at = [this, &start](std::chrono::milliseconds since_start) { *now = start + since_start; };
  const auto asked_at = [&start](std::chrono::milliseconds since_start) { return start + since_start; };
  struct Step {
    std::chrono::milliseconds at;
    std::function<void()> act;
  };
  const auto failed_poll = [&, this](bool sent_as_flat) {
    std::vector<Step> steps;
    if (sent_as_flat) steps.push_back({11900ms, [&, this] { report_position(0, "A1", asked_at(11600ms)); }});
    return steps;
  };
  // Short AAPL 40: the poll asked at 21.6 s shows it at 22.665 s; Close at 23.5 s buys 40,
  // which executes at 24.05 s, its FILLED status seen at 24.45 s.
  const auto short_closed = [&, this](bool sent_as_flat) {
    std::vector<Step> steps = failed_poll(sent_as_flat);
    steps.push_back({22665ms, [&, this] { report_position(-40, "A1", asked_at(21600ms)); }});
    steps.push_back({23500ms, [&, this] {
                       broker->script().place_order.then(std::string("Order 77 submitted"));
                       expect_close(1.0, CommandOutcome("\"Order 77 submitted\""), "40.0", "BUY");
                     }});
    steps.push_back({23600ms, [&, this] { report_orders({order("77", "BUY", 40, "SUBMITTED")}); }});
    steps.push_back({24450ms, [&, this] { report_orders({order("77", "BUY", 40, "FILLED", 40)}); }});
    return steps;
  };
  // Long AAPL 100 with a resting SELL 100 limit, which executes just after the poll asked at
  // 21.6 s was taken; the poll shows 100 at 21.95 s.
  const auto limit_filled = [&, this](bool sent_as_flat) {
    std::vector<Step> steps = failed_poll(sent_as_flat);
    steps.push_back({21700ms, [&, this] { report_orders({order("5", "SELL", 100, "FILLED", 100)}); }});
    steps.push_back({21950ms, [&, this] { report_position(100, "A1", asked_at(21600ms)); }});
    return steps;
  };
  const struct {
    const char* name;
    double held;
    std::vector<model::Order> resting;
    std::function<std::vector<Step>(bool sent_as_flat)> steps;
    std::vector<std::chrono::milliseconds> presses;
    CommandOutcome outcome;
  } cases[] = {
      {"a short closed, then pressed again",
       -40,
       {},
       short_closed,
       {25700ms, 26070ms, 32s},
       std::unexpected("BUY 40 AAPL filled")},
      {"a resting limit filled", 100, {order("5", "SELL", 100, "WORKING")}, limit_filled, {22s, 25s, 30s}, all_filled},
  };
  for (const auto& row : cases) {
    for (const bool sent_as_flat : {false, true}) {
      for (const auto press : row.presses) {
        SCOPED_TRACE(std::string(row.name) + (sent_as_flat ? ", the failed poll sent as flat" : "") + ", pressed at " +
                     std::to_string(press.count()) + " ms");
        hold({position("AAPL", row.held)});
        start_watch(row.resting);
        start = *now;
        for (const Step& step : row.steps(sent_as_flat)) {
          if (step.at > press) break;
          at(step.at);
          step.act();
        }
        at(press);
        expect_close(1.0, row.outcome, nullptr);
      }
    }
  }
}

TEST_F(CloseOnce, AConnectThatCouldNotReadThePositionsNeverTakesTheAccountForFlat) {
  // Short 100 when the connect's positions fetch failed, so the window shows none. The trader
  // buys 200, then sells 100; the refresh asked before both shows 100, taken between them.
  // Read from a flat start it would fit only after the sell, and sell 100 of a true 0.
  hold({});
  start_watch({}, "A1", state::SnapshotPositions::Unread);
  const auto asked = *now;
  *now += 1s;
  report_orders({order("80", "BUY", 200, "FILLED", 200)});
  *now += 1s;
  report_orders({order("81", "SELL", 100, "FILLED", 100)});
  *now += 1s;
  report_position(100, "A1", asked);
  expect_close(1.0, std::unexpected("SELL 100 AAPL filled"), nullptr);
}

TEST_F(CloseOnce, ACloseWhoseOrderIsReportedBeforeTheBrokersReplyIsNamedOnce) {
  close_reported_before_its_reply(1.0, 100);
  EXPECT_EQ(close(), all_working);
  // Another order counts and is named beside it.
  report_orders({order("104", "SELL", 30, "SUBMITTED")});
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("SELL 130 AAPL working")));
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.replies()[2].outcome, CommandOutcome("\"Order 103 submitted\""));
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("SELL 130 AAPL working")));
  EXPECT_EQ(orders_sent().size(), 1u);
}

TEST_F(CloseOnce, ACloseThatSendsLessNamesAnOrderReportedBeforeTheBrokersReplyOnce) {
  hold({position("AAPL", 300)});
  start_watch();
  close_reported_before_its_reply(1.0 / 3.0, 100);
  // The close and the order reported may be one or two: both are held back, one is named.
  ASSERT_TRUE(call("close_symbol_position", R"({"symbol":"AAPL","fraction":1})", "second"));
  ASSERT_TRUE(broker->wait_for_calls("place_order", 2, 5s));
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(2));
  const auto logged = replies.replies();
  const auto second = std::ranges::find(logged, std::string("second"), &LoggedReply::tag);
  ASSERT_NE(second, logged.end());
  // Both calls were held and let go together, so either may have taken the scripted reply;
  // the status is decided before the broker answers.
  const std::string status = R"({"status":"SELL 100 AAPL sent, 100 working","reply":)";
  EXPECT_TRUE(second->outcome == CommandOutcome(status + R"("fake: order placed"})") ||
              second->outcome == CommandOutcome(status + R"("Order 103 submitted"})"))
      << (second->outcome ? *second->outcome : second->outcome.error());
  EXPECT_EQ(orders_sent(), (std::vector{sell("100.0"), sell("100.0")}));
}

TEST_F(CloseOnce, AnOrderOfTheSameSizeReportedWhileACloseIsOutStillCountsBeside) {
  // It may be another order: a half close of the rest is not sent until the reply names it.
  close_reported_before_its_reply(0.5, 50);
  EXPECT_FALSE(close(0.5));
  broker->release("place_order");
  ASSERT_TRUE(replies.wait_for(2));
  ASSERT_EQ(close(0.5), placed);
  EXPECT_EQ(orders_sent(), (std::vector{sell("50.0"), sell("50.0")}));
}

TEST_F(CloseOnce, IbkrExecutionsAreFillsAsTheyComeAndEachCountsOnce) {
  // IBKR reports each execution as it happens; the order's statuses may come late, or in
  // another order than its executions. Replays with the times each event reached the program.
  std::chrono::steady_clock::time_point start;
  const auto at = [this, &start](std::chrono::milliseconds since_start) { *now = start + since_start; };
  const auto executed = [this](std::string order_id, std::string side, double cumulative, std::string id) {
    report(broker::event::Execution{.account_id = "A1",
                                    .order_chain_id = std::move(order_id),
                                    .symbol = "AAPL",
                                    .side = std::move(side),
                                    .cumulative_quantity = cumulative,
                                    .execution_id = std::move(id),
                                    .time = "20240102 10:00:01"});
  };
  // Long 100 with a resting take-profit SELL 100 (order 5): a market BUY 70 executes and its
  // status comes late; the take-profit executes 0.4 s later and its status comes at once; a
  // poll is taken between the two executions and answers after both.
  const auto take_profit_after_a_buy = [&, this](std::chrono::milliseconds press) {
    return [&, this, press] {
      at(0ms);
      report_orders({order("6", "BUY", 70, "WORKING")});
      at(1000ms);
      executed("6", "BUY", 70, "e6");
      at(1400ms);
      executed("5", "SELL", 100, "e5");
      report_orders({order("5", "SELL", 100, "FILLED", 100)});
      at(1500ms);
      report_position(170, "A1", start + 1200ms);
      at(1800ms);
      report_orders({order("6", "BUY", 70, "FILLED", 70)});
      at(press);
    };
  };
  // Long 100, a sell of 40 (order 9) executes; nothing shows it in a position yet.
  const auto sold_forty = [&, this](std::vector<std::pair<double, std::string>> executions) {
    return [&, this, executions] {
      at(0ms);
      report_orders({order("9", "SELL", 40, "WORKING")});
      at(500ms);
      for (const auto& [cumulative, id] : executions) executed("9", "SELL", cumulative, id);
      at(700ms);
      report_orders({order("9", "SELL", 40, "FILLED", 40)});
      at(1s);
    };
  };
  // The window still shows 170: the take-profit's fill is not in a position yet.
  const CommandOutcome seventy_sent = R"({"status":"SELL 70 AAPL sent, 100 filled","reply":"fake: order placed"})";
  const CommandOutcome sixty_sent = R"({"status":"SELL 60 AAPL sent, 40 filled","reply":"fake: order placed"})";
  // Long 100 with a resting take-profit SELL 50 (order 5): 40 of it execute, its status not
  // yet come. Its executed shares work against nothing any more.
  const auto take_profit_partly_executed = [&, this] {
    at(500ms);
    executed("5", "SELL", 40, "e1");
    at(1s);
  };
  const struct {
    const char* name;
    std::vector<model::Order> resting;
    std::function<void()> then;
    CommandOutcome outcome;
    const char* sent;
  } cases[] = {
      {"a take-profit after a buy, Close at 2 s",
       {order("5", "SELL", 100, "WORKING")},
       take_profit_after_a_buy(2s),
       seventy_sent,
       "70.0"},
      {"a take-profit after a buy, Close at 5 s",
       {order("5", "SELL", 100, "WORKING")},
       take_profit_after_a_buy(5s),
       seventy_sent,
       "70.0"},
      {"a take-profit after a buy, Close at 9.9 s",
       {order("5", "SELL", 100, "WORKING")},
       take_profit_after_a_buy(9900ms),
       seventy_sent,
       "70.0"},
      {"a resting take-profit partly executed, its status not come",
       {order("5", "SELL", 50, "WORKING")},
       take_profit_partly_executed,
       R"({"status":"SELL 50 AAPL sent, 10 working, 40 filled","reply":"fake: order placed"})",
       "50.0"},
      {"an execution reported twice", {}, sold_forty({{40, "e1"}, {40, "e1"}}), sixty_sent, "60.0"},
      {"two executions, the first reported again after the second",
       {},
       sold_forty({{15, "e1"}, {40, "e2"}, {15, "e1"}}),
       sixty_sent,
       "60.0"},
      {"an execution corrected: a new id, the same total",
       {},
       sold_forty({{40, "e1.01"}, {40, "e1.02"}}),
       sixty_sent,
       "60.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold({position("AAPL", 100)});
    start_watch(row.resting);
    start = *now;
    row.then();
    expect_close(1.0, row.outcome, row.sent);
  }
}

TEST_F(CloseOnce, OrdersFillsAndPositionsOfAnotherContractOrListingOfTheSymbolNeverMoveItsUsStocksClose) {
  // TWS lists an option under the symbol of its underlying, and a share held in CAD under the
  // symbol of its US listing; their orders and executions too.
  const model::Contract call{.security_type = "OPT", .local_symbol = "AAPL  240119C00150000"};
  const model::Contract home{
      .security_type = "STK", .local_symbol = "AAPL", .contract_id = 38709539, .exchange = "TSE", .currency = "CAD"};
  const auto of = [](const model::Contract& contract, model::Order reported) {
    reported.contract = contract;
    return reported;
  };
  const auto executed = [this](const model::Contract& contract, double cumulative, std::string id) {
    report(broker::event::Execution{.account_id = "A1",
                                    .order_chain_id = "9001",
                                    .symbol = "AAPL",
                                    .side = "SELL",
                                    .cumulative_quantity = cumulative,
                                    .execution_id = std::move(id),
                                    .time = "20240102 10:00:01",
                                    .contract = contract});
  };
  // The account's positions: the other contract's first, then the US stock's.
  const auto listed_ahead = [this](const model::Contract& contract, double other_held, double stock_held) {
    model::Position other = position("AAPL", other_held);
    other.contract = contract;
    report(broker::event::Positions{"A1", {other, of_contract(position("AAPL", stock_held), "STK")}, {}});
  };
  // The US stock sold 30 of its 100, shown filled.
  const auto us_sold_thirty = [this] { report_orders({order("77", "SELL", 30, "FILLED", 30)}); };
  // The share held on another US market too, a listing the program's own order may trade: the
  // US stock's close is refused while both are listed, and reads the one left once the other
  // is sold flat at TWS.
  const model::Contract second_us{
      .security_type = "STK", .local_symbol = "AAPL", .contract_id = 265599, .exchange = "NYSE", .currency = "USD"};
  const auto only_listed = [this](model::Position left) {
    report(broker::event::Positions{"A1", {std::move(left)}, {}});
  };
  model::Position held_on_second_us = position("AAPL", 200);
  held_on_second_us.contract = second_us;
  const struct {
    const char* name;
    std::vector<model::Order> resting;
    std::function<void()> then;
    CommandOutcome outcome;
    const char* sent;
    // The positions the connect read.
    std::vector<model::Position> at_connect = {position("AAPL", 100)};
  } cases[] = {
      {"an option sell resting at connect", {of(call, order("9001", "SELL", 5, "WORKING"))}, [] {}, placed, "100.0"},
      {"an option sell reported working",
       {},
       [&] { report_orders({of(call, order("9001", "SELL", 5, "WORKING"))}); },
       placed,
       "100.0"},
      {"an option sell executed, its status not come",
       {of(call, order("9001", "SELL", 5, "WORKING"))},
       [&] { executed(call, 5, "e1"); },
       placed,
       "100.0"},
      {"an option sell filled and listed ahead of the stock",
       {},
       [&] {
         report_orders({of(call, order("9001", "SELL", 5, "WORKING"))});
         executed(call, 5, "e1");
         report_orders({of(call, order("9001", "SELL", 5, "FILLED", 5))});
         listed_ahead(call, -5, 100);
       },
       placed,
       "100.0"},
      {"an option listed ahead of the stock, then closed",
       {},
       [&] {
         listed_ahead(call, -5, 100);
         report_position(100);
       },
       placed,
       "100.0"},
      {"a stock sell filled, then an option listed ahead of the stock",
       {},
       [&] {
         us_sold_thirty();
         listed_ahead(call, 40, 70);
       },
       placed,
       "70.0"},
      {"an option listed ahead of the stock at connect, then a stock sell filled and shown",
       {},
       [&] {
         us_sold_thirty();
         listed_ahead(call, -5, 70);
       },
       placed,
       "70.0",
       {of_contract(position("AAPL", -5), "OPT"), position("AAPL", 100)}},
      {"a home-listing sell resting at connect",
       {of(home, order("9001", "SELL", 200, "WORKING"))},
       [] {},
       placed,
       "100.0"},
      {"a home-listing sell executed, its status not come",
       {of(home, order("9001", "SELL", 200, "WORKING"))},
       [&] { executed(home, 200, "e1"); },
       placed,
       "100.0"},
      {"a home-listing sell filled and listed ahead of the US stock",
       {},
       [&] {
         report_orders({of(home, order("9001", "SELL", 200, "FILLED", 200))});
         listed_ahead(home, 50, 100);
       },
       placed,
       "100.0"},
      {"a US sell filled, then the home listing listed ahead of the US stock",
       {},
       [&] {
         us_sold_thirty();
         listed_ahead(home, 40, 70);
       },
       placed,
       "70.0"},
      {"the home listing listed ahead of the US stock at connect, then a US sell filled and shown",
       {},
       [&] {
         us_sold_thirty();
         listed_ahead(home, 200, 70);
       },
       placed,
       "70.0",
       {of_listing(position("AAPL", 200), 38709539, "CAD"), position("AAPL", 100)}},
      {"the second US listing sold flat at TWS, the US stock left",
       {},
       [&] {
         report_orders({of(second_us, order("9001", "SELL", 200, "FILLED", 200))});
         only_listed(of_contract(position("AAPL", 100), "STK"));
       },
       placed,
       "100.0",
       {held_on_second_us, of_contract(position("AAPL", 100), "STK")}},
      {"the US stock sold flat at TWS, the second US listing left",
       {},
       [&] {
         report_orders({order("77", "SELL", 100, "FILLED", 100)});
         only_listed(held_on_second_us);
       },
       placed,
       "200.0",
       {of_contract(position("AAPL", 100), "STK"), held_on_second_us}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    hold(row.at_connect);
    start_watch(row.resting);
    row.then();
    expect_close(1.0, row.outcome, row.sent);
  }
}

TEST_F(CloseOnce, APositionOpenedAgainOrGrownClosesAtOnceInFull) {
  const struct {
    const char* name;
    double fraction;
    double closed;
    const char* first_sent;
    double bought;
    const char* sent;
  } cases[] = {
      {"closed, flat, bought again", 1.0, 100, "100.0", 100, "100.0"},
      {"half closed, then grown to 150", 0.5, 50, "50.0", 100, "150.0"},
  };
  int id = 77;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start_watch();
    report_position(100);
    const std::string close_id = std::to_string(id++);
    next_close_is_order(close_id);
    ASSERT_TRUE(close(row.fraction));
    EXPECT_EQ(orders_sent().back(), sell(row.first_sent));
    report_orders({order(close_id, "SELL", row.closed, "FILLED", row.closed)});
    report_position(100 - row.closed);
    report_orders({order(std::to_string(id++), "BUY", row.bought, "FILLED", row.bought)});
    report_position(100 - row.closed + row.bought);
    ASSERT_TRUE(close());
    EXPECT_EQ(orders_sent().back(), sell(row.sent));
  }
}

TEST_F(CloseOnce, APartlyFilledCloseLeavesTheSameWhetherThePositionShowsItsFillOrNot) {
  // 30 of a close of 50 filled: 50 are left to close, of 70 shown or of 100 not yet updated.
  for (const double held : {70.0, 100.0}) {
    SCOPED_TRACE(held);
    start_watch();
    report_position(100);
    next_close_is_order(held == 70.0 ? "77" : "78");
    ASSERT_TRUE(close(0.5));
    report_orders({order(held == 70.0 ? "77" : "78", "SELL", 50, "WORKING", 30)});
    report_position(held);
    const std::string held_back = held == 70.0 ? "20 working" : "20 working, 30 filled";
    EXPECT_EQ(close(),
              CommandOutcome(R"({"status":"SELL 50 AAPL sent, )" + held_back + R"(","reply":"fake: order placed"})"));
    EXPECT_EQ(orders_sent().back(), sell("50.0"));
  }
}

TEST_F(CloseOnce, SeenOrdersThatWorkAgainstThePositionAreTakenOff) {
  const struct {
    const char* name;
    std::vector<model::Order> orders;
    double fraction;
    CommandOutcome outcome;
    const char* sent;
  } cases[] = {
      {"a resting close of all", {order("5", "SELL", 100, "WORKING")}, 1.0, all_working, nullptr},
      {"a resting close of half",
       {order("5", "SELL", 50, "WORKING")},
       1.0,
       R"({"status":"SELL 50 AAPL sent, 50 working","reply":"fake: order placed"})",
       "50.0"},
      {"half a close of half", {order("5", "SELL", 50, "WORKING")}, 0.5, placed, "50.0"},
      {"two resting closes",
       {order("5", "SELL", 60, "WORKING"), order("6", "SELL", 30, "WORKING")},
       0.5,
       R"({"status":"SELL 10 AAPL sent, 90 working","reply":"fake: order placed"})",
       "10.0"},
      {"a close partly filled",
       {order("5", "SELL", 100, "WORKING", 60)},
       1.0,
       R"({"status":"SELL 60 AAPL sent, 40 working","reply":"fake: order placed"})",
       "60.0"},
      {"a dxTrade sell, negative", {order("5", "SELL", -100, "WORKING")}, 1.0, all_working, nullptr},
      {"an order that adds", {order("5", "BUY", 100, "WORKING")}, 1.0, placed, "100.0"},
      {"final closes",
       {order("5", "SELL", 100, "CANCELED"), order("6", "SELL", 100, "EXPIRED"), order("7", "SELL", 100, "REJECTED"),
        order("8", "SELL", 100, "COMPLETED")},
       1.0,
       placed,
       "100.0"},
      {"a close of another account", {of_account(order("5", "SELL", 100, "WORKING"), "B2")}, 1.0, placed, "100.0"},
      {"a close reported for another account", {order("5", "SELL", 100, "WORKING")}, 1.0, placed, "100.0"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Resting when the connection started: the position holds what they filled.
    start_watch(row.orders, std::string(row.name) == "a close reported for another account" ? "B2" : "A1");
    expect_close(row.fraction, row.outcome, row.sent);
  }
}

TEST_F(CloseOnce, AnOrderLeftOutOfALaterListKeepsCounting) {
  report_orders({order("5", "SELL", 100, "WORKING")});
  report_orders({});
  EXPECT_EQ(close(), all_working);
}

TEST_F(CloseOnce, ACloseInOneAccountLeavesAnotherAccountsPositionFree) {
  gui->state.with([](std::optional<state::AppState>& state) {
    state->accounts = {model::Account{}, model::Account{}};
    state->accounts[0].id = "A1";
    state->accounts[1].id = "B2";
  });
  next_close_is_order("77");
  ASSERT_TRUE(close());
  report(broker::event::AccountSwitched{"B2"});
  report_position(100, "B2");
  ASSERT_EQ(close(), placed);
  EXPECT_EQ(orders_sent().size(), 2u);
}

TEST_F(CloseOnce, ABuyingCloseOfAShortNamesItsSide) {
  report_position(-40);
  report_orders({order("5", "BUY", 40, "WORKING")});
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("BUY 40 AAPL working")));
}

TEST_F(CloseOnce, ARefusedOrEndedCloseFreesTheSymbolAtOnce) {
  broker->script().place_order.then(std::unexpected(broker::BrokerError::config("Order 9 refused")));
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("config error: Order 9 refused")));
  ASSERT_TRUE(close());

  for (const char* ended : {"CANCELLED", "REJECTED", "EXPIRED"}) {
    SCOPED_TRACE(ended);
    start_watch();
    next_close_is_order("77");
    ASSERT_TRUE(close());
    report_orders({order("77", "SELL", 100, ended)});
    EXPECT_EQ(close(), placed);
  }
  EXPECT_EQ(orders_sent().size(), 8u);
}

TEST_F(CloseOnce, ACloseWhoseJobGaveNoAnswerStillCounts) {
  broker->throw_from("place_order", "boom");
  EXPECT_EQ(close(), CommandOutcome(std::unexpected("Task join error: the job failed with an exception: boom")));
  EXPECT_EQ(close(), all_working);
}

class CloseOnceBriefly : public CloseOnce {
 protected:
  CloseOnceBriefly() : CloseOnce(AppSettings{.unsettled_close_limit = 50ms}) {}
};

TEST_F(CloseOnceBriefly, ACloseNeverShownStopsCountingAfterTheLimit) {
  next_close_is_order("77");
  ASSERT_TRUE(close());
  *now += 60ms;
  EXPECT_EQ(close(), placed);
  EXPECT_EQ(orders_sent(), (std::vector{sell("100.0"), sell("100.0")}));
}

TEST_F(CloseOnceBriefly, AShownFillCountsPastTheLimitUntilThePositionShowsIt) {
  next_close_is_order("77");
  ASSERT_TRUE(close());
  report_orders({order("77", "SELL", 100, "FILLED", 100)});
  *now += 60ms;
  EXPECT_EQ(close(), all_filled);
}

TEST(PositionHistory, ALongSessionOfFillsOfOneSizeKeepsOnlyWhatALaterReadingCanNeed) {
  // Eight hours of fills of 100 every second, polled every ten seconds, each reply 200 ms
  // after its request: a few polls' worth is kept, and the readings stay right. Bought and
  // sold in turn, or only bought, so that every total is a new high.
  const struct {
    const char* name;
    double (*change)(int second);
  } sessions[] = {
      {"bought and sold in turn", [](int second) { return second % 2 == 1 ? -100.0 : 100.0; }},
      {"only bought", [](int) { return 100.0; }},
  };
  const closing::ReportTimings timings;
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.name);
    const std::chrono::steady_clock::time_point start;
    closing::PositionHistory history(100);
    double held = 100;
    auto now = start;
    for (int second = 1; second <= 8 * 3600; ++second) {
      now = start + std::chrono::seconds(second);
      const double change = session.change(second);
      held += change;
      history.fill(change, now);
      if (second % 10 == 0) {
        history.report(held, now + 300ms, now + 100ms);
        history.settle(now + 300ms, timings);
      }
    }
    EXPECT_LE(history.kept_fills(), 20u);
    EXPECT_LE(history.kept_reports(), 2u);
    EXPECT_LE(history.kept_totals(), 1'000u);
    now += 1s;
    EXPECT_EQ(history.unshown_fill(true, now, timings), 0.0);
    // The close's fill, not shown yet.
    history.fill(-100, now);
    EXPECT_EQ(history.unshown_fill(true, now, timings), 100.0);
  }
}

TEST(SummedTotals, ReadsTheTotalsFromAPointOrATimeOnAndEveryOneBeforeWhatItKeeps) {
  // A position that only grows: 300 totals, 0 to 29,900, each standing until a second after
  // its point. The least of each suffix is a total of its own, so only the newest are kept.
  closing::SummedTotals totals;
  const std::chrono::steady_clock::time_point start;
  for (std::size_t point = 0; point < 300; ++point)
    totals.add(point, 100.0 * static_cast<double>(point), start + std::chrono::seconds(point + 1));
  const struct {
    const char* name;
    std::size_t point;
    std::chrono::milliseconds since;
    std::optional<std::pair<double, double>> least_and_most;
  } cases[] = {
      {"from a point on", 100, 0ms, std::pair(10'000.0, 29'900.0)},
      {"from a time on", 0, 150'500ms, std::pair(15'000.0, 29'900.0)},
      {"the last", 299, 0ms, std::pair(29'900.0, 29'900.0)},
      {"from a point of those let go: every total before them", 20, 0ms, std::pair(0.0, 29'900.0)},
      {"past the last", 300, 0ms, std::nullopt},
      {"after the last stood", 0, 301s, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto read = totals.from(row.point, start + row.since);
    ASSERT_EQ(read.has_value(), row.least_and_most.has_value());
    if (!read) continue;
    EXPECT_EQ(read->least, row.least_and_most->first);
    EXPECT_EQ(read->most, row.least_and_most->second);
  }
}

TEST(PlacedOrderId, IsTheOrderTheBrokersAnswerNames) {
  const struct {
    const char* reply;
    std::optional<std::string> id;
  } cases[] = {
      {R"({"orderId":77,"updateOrderId":78})", "77"},
      {R"({"orderId":"D-9"})", "D-9"},
      {"Order 12 submitted", "12"},
      {R"({"orderCode":"X"})", std::nullopt},
      {"fake: order placed", std::nullopt},
      {"Order  submitted", std::nullopt},
      {"Order 1x submitted", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(trading::placed_order_id(row.reply), row.id) << row.reply;
}

}  // namespace
}  // namespace kestrune::app
