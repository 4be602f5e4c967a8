#include "forwarder/forward_broker_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/event_payloads.h"
#include "app/gui_state.h"
#include "app/order_log_message.h"
#include "broker/channel.h"
#include "fake_app.h"
#include "fake_broker/fake_broker.h"
#include "line_log.h"
#include "sample_records.h"
#include "text/json_writer.h"
#include "text/utf8.h"

namespace kestrune::forwarder {
namespace {

using namespace std::chrono_literals;
using app::EmittedEvent;
using broker::BrokerEvent;
namespace ev = broker::event;
using app::samples::account;
using app::samples::order;
using app::samples::position;

model::PriceQuote last_price(std::string symbol, double last) {
  model::PriceQuote quote;
  quote.symbol = std::move(symbol);
  quote.last = last;
  return quote;
}

model::AccountMetrics metrics_with_equity(double equity) {
  model::AccountMetrics metrics;
  metrics.equity = equity;
  return metrics;
}

model::Instrument instrument(std::string symbol) {
  model::Instrument instrument;
  instrument.symbol = std::move(symbol);
  return instrument;
}

// On account A1 (B2 beside it), with one position and one order.
state::AppState state_on_a1() {
  state::AppState state;
  state.current_account = account("A1");
  state.accounts = {account("A1"), account("B2")};
  state.positions = {position("P1")};
  state.orders = {order("O1")};
  state.connected = true;
  state.status = "Connected";
  return state;
}

model::ShortLocateRequest locate_request() {
  model::ShortLocateRequest request;
  request.id = "L1";
  request.symbol = "GME";
  request.requested_quantity = 100;
  request.destination = "LOC1";
  return request;
}

std::vector<std::string> names_of(const std::vector<EmittedEvent>& events) {
  std::vector<std::string> names;
  for (const auto& event : events) names.push_back(event.event);
  return names;
}

// A forwarder on its own thread over a FakeBroker's stream, with the connection stored as
// the current one, the order log's channel held by the test and short waits.
class Forwarder : public ::testing::Test {
 protected:
  Forwarder() {
    gui->stop_flag.store(connection);
    gui->connected.store(true);
    gui->state.store(state_on_a1());
    auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
    gui->order_log_sender.store(app::OrderLogSender{std::move(sender)});
    order_log.emplace(std::move(receiver));
  }

  ~Forwarder() override {
    connection.request_stop();
    events.reset();
    if (finished.valid()) finished.wait();
  }

  void start(ForwarderLines sinks) {
    lines = std::move(sinks);
    finished = std::async(std::launch::async, [this] {
      forward_broker_events(app, fake->stream_starter(), gui, connection.get_token(), settings, lines);
    });
    events = fake->take_event_sender(5s);
    ASSERT_TRUE(events.has_value());
  }
  void start_tracing() { start({.trace = trace.sink(), .stream_lost = lost.sink()}); }

  void send(BrokerEvent event) { events->send(std::move(event)); }

  bool ended_within(std::chrono::milliseconds limit) { return finished.wait_for(limit) == std::future_status::ready; }

  // Sends a marker that the forwarder relays as an event of its own and waits for it: the
  // events sent before have then been handled. Returns the events emitted so far, markers
  // left out.
  std::vector<EmittedEvent> settle() {
    const std::string marker = "settle-" + std::to_string(++settled);
    send(ev::ShortLocateDestinations{{marker}});
    const std::string marker_payload = "[\"" + marker + "\"]";
    std::size_t seen = 0;
    while (app->wait_for_events(seen + 1, 5s)) {
      const auto emitted = app->events();
      for (; seen < emitted.size(); ++seen) {
        if (emitted[seen].payload_json != marker_payload) continue;
        std::vector<EmittedEvent> before;
        for (const auto& event : emitted) {
          if (!event.payload_json.starts_with("[\"settle-")) before.push_back(event);
        }
        return before;
      }
    }
    ADD_FAILURE() << "the forwarder did not relay " << marker;
    return {};
  }

  // What reached the order log's channel so far.
  std::vector<app::OrderLogOrders> queued() {
    std::vector<app::OrderLogOrders> messages;
    while (auto message = order_log->recv_for(0ms)) messages.push_back(std::get<app::OrderLogOrders>(*message));
    return messages;
  }

  std::string state_update_payload() { return app::json_text_of(app::StateUpdatePayload{gui->state.load().value()}); }

  std::shared_ptr<app::FakeApp> app = std::make_shared<app::FakeApp>();
  std::shared_ptr<app::GuiState> gui = std::make_shared<app::GuiState>(std::nullopt);
  std::shared_ptr<fake_broker::FakeBroker> fake = std::make_shared<fake_broker::FakeBroker>();
  // States are left out whenever a later one takes their place, however long that goes on.
  app::AppSettings settings{.event_wait = 20ms, .state_interval = 24h};
  std::stop_source connection;
  app::LineLog trace;
  app::LineLog lost;
  ForwarderLines lines;
  std::optional<broker::Receiver<app::OrderLogMessage>> order_log;
  std::optional<broker::Sender<BrokerEvent>> events;
  std::future<void> finished;
  int settled = 0;
};

// What one event kind does, on a state whose current account is A1.
struct KindCase {
  const char* name;
  BrokerEvent event;
  std::vector<std::string> emitted;
  // Account ids of the order lists queued for the order log.
  std::vector<std::string> queued_for = {};
};

void PrintTo(const KindCase& row, std::ostream* out) { *out << row.name; }

class EventKinds : public Forwarder, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EventKinds, QueueRelayApplyAndPublishAsTheKindRequires) {
  const KindCase& row = GetParam();
  start_tracing();
  send(row.event);
  const auto emitted = settle();

  EXPECT_EQ(names_of(emitted), row.emitted);
  for (const auto& event : emitted) {
    // Nothing else changes the state meanwhile, so each update carries the state as it is now.
    if (event.event == "state-update") {
      EXPECT_EQ(event.payload_json, state_update_payload());
    }
  }
  std::vector<std::string> queued_for;
  for (const auto& message : queued()) queued_for.push_back(message.account_id);
  EXPECT_EQ(queued_for, row.queued_for);
}

INSTANTIATE_TEST_SUITE_P(
    Forwarder, EventKinds,
    ::testing::Values(
        KindCase{"OrdersOfTheCurrentAccount", ev::Orders{"A1", {order("O2")}}, {"state-update"}, {"A1"}},
        KindCase{"EmptyOrdersOfTheCurrentAccount", ev::Orders{"A1", {}}, {"state-update"}},
        KindCase{"OrdersOfAnotherAccount", ev::Orders{"B2", {order("O2")}}, {}, {"B2"}},
        KindCase{"PositionsOfTheCurrentAccount", ev::Positions{"A1", {position("P2")}}, {"state-update"}},
        KindCase{"PositionsOfAnotherAccount", ev::Positions{"B2", {position("P2")}}, {}},
        KindCase{"ShortLocateUpdate", ev::ShortLocateUpdate{locate_request()}, {"short-locate-update", "state-update"}},
        KindCase{
            "ShortLocateDestinations", ev::ShortLocateDestinations{{"LOC1", "LOC2"}}, {"short-locate-destinations"}},
        KindCase{"PriceUpdate", ev::PriceUpdate{last_price("AAPL", 1.5)}, {"state-update"}},
        KindCase{"AccountMetrics", ev::AccountMetrics{"A1", metrics_with_equity(10.0)}, {"state-update"}},
        KindCase{"Instruments", ev::Instruments{{instrument("AAPL")}}, {"state-update"}},
        KindCase{"AccountSwitched", ev::AccountSwitched{"B2"}, {"state-update"}},
        KindCase{"OrderRejectionOfAKnownOrder", ev::OrderRejection{"O1", "", "no"}, {"state-update"}},
        // Moves only the close watch: the orders table follows the order's own reports.
        KindCase{"Execution", ev::Execution{"A1", "O1", "AAPL", "BUY", 5.0, "e1", "20240102 10:00:01"}, {}},
        KindCase{"Heartbeat", ev::Heartbeat{}, {}},
        KindCase{"DepthUpdate", ev::DepthUpdate{"AAPL", {{1.0, 5, {}}}, {}}, {}},
        KindCase{"Trade", ev::Trade{"AAPL", 1, 1.0, 1.0, "X"}, {}},
        KindCase{"DefaultRoutes", ev::DefaultRoutes{{{"A1", {{"STOCK", "SMART"}}}}}, {}},
        KindCase{"UserSettings", ev::UserSettings{{{"theme", "dark"}}}, {}}),
    [](const ::testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

TEST_F(Forwarder, ShortLocateEventsCarryTheirJsonForms) {
  start_tracing();
  send(ev::ShortLocateUpdate{locate_request()});
  send(ev::ShortLocateDestinations{{"LOC1", "LOC\"2"}});
  const auto emitted = settle();

  std::string request_json;
  text::JsonWriter writer(request_json);
  model::write_json(writer, locate_request());
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[0], (EmittedEvent{"short-locate-update", request_json}));
  EXPECT_EQ(emitted[2], (EmittedEvent{"short-locate-destinations", R"(["LOC1","LOC\"2"])"}));
}

// The forwarder falls behind a burst (the state is held by another task meanwhile), shaped
// as IBKR reports: one order in each list, quotes and metrics around them. A state of quotes
// is built only where no later state takes its place first; a state after an order report
// always is, and short-locate news keeps its place among the states.
TEST_F(Forwarder, ABurstOfValuesShownAsTheyStandCostsOneStateWhileEveryOrderReportGetsItsOwn) {
  const std::vector<BrokerEvent> burst = {
      ev::PriceUpdate{last_price("AAPL", 1.0)},
      ev::PriceUpdate{last_price("AAPL", 2.0)},
      ev::Orders{"A1", {order("O2")}},
      ev::PriceUpdate{last_price("AAPL", 3.0)},
      ev::AccountMetrics{"B2", metrics_with_equity(1.0)},  // not the current account: changes nothing
      ev::Orders{"A1", {order("O3")}},
      ev::PriceUpdate{last_price("AAPL", 4.0)},
      ev::ShortLocateUpdate{locate_request()},
      ev::AccountMetrics{"A1", metrics_with_equity(5.0)},
  };
  std::vector<state::AppState> states_after;
  state::AppState state = state_on_a1();
  for (const auto& event : burst) {
    state.apply_event(event);
    states_after.push_back(state);
  }
  const auto state_after = [&](std::size_t i) {
    return EmittedEvent{"state-update", app::json_text_of(app::StateUpdatePayload{states_after.at(i)})};
  };
  std::string request_json;
  text::JsonWriter writer(request_json);
  model::write_json(writer, locate_request());

  start_tracing();
  gui->state.with([&](std::optional<state::AppState>&) {
    for (const auto& event : burst) send(event);
  });
  const auto emitted = settle();

  EXPECT_EQ(emitted, (std::vector<EmittedEvent>{state_after(2),
                                                state_after(4),
                                                state_after(5),
                                                state_after(6),
                                                {"short-locate-update", request_json},
                                                state_after(7),
                                                state_after(8)}));
  std::vector<std::string> queued_orders;
  for (const auto& message : queued()) queued_orders.push_back(message.orders.at(0).order_id.value());
  EXPECT_EQ(queued_orders, (std::vector<std::string>{"O2", "O3"}));
}

// Quotes that keep coming faster than they are applied still bring a state once the interval
// since the last one has passed: with none, every quote does; with a long one, only the last.
TEST_F(Forwarder, QuotesThatStayAheadStillBringAStateEachInterval) {
  for (const auto& [interval, states] : {std::pair{0ms, 3u}, std::pair{std::chrono::milliseconds(24h), 1u}}) {
    SCOPED_TRACE(interval.count());
    app = std::make_shared<app::FakeApp>();
    fake = std::make_shared<fake_broker::FakeBroker>();
    settings.state_interval = interval;
    start_tracing();
    gui->state.with([&](std::optional<state::AppState>&) {
      for (const double last : {1.0, 2.0, 3.0}) send(ev::PriceUpdate{last_price("AAPL", last)});
    });
    const auto emitted = settle();
    EXPECT_EQ(emitted.size(), states);
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.back().payload_json, state_update_payload());
    connection.request_stop();
    events.reset();
    ASSERT_TRUE(ended_within(5s));
    connection = std::stop_source();
    gui->stop_flag.store(connection);
  }
}

TEST_F(Forwarder, EmptyOrdersQueueNothingButEmptyTheState) {
  start_tracing();
  send(ev::Orders{"A1", {}});
  settle();
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(gui->state.load()->orders.empty());
}

// Every push carries the whole list; the log is sent only the orders it does not have yet.
TEST_F(Forwarder, AWholeListPushedAgainQueuesOnlyWhatChanged) {
  start_tracing();
  send(ev::Orders{"A1", {order("O1", 1), order("O2", 1)}});
  send(ev::Orders{"A1", {order("O1", 1), order("O2", 1)}});
  send(ev::Orders{"A1", {order("O1", 2), order("O2", 1)}});
  settle();

  const auto messages = queued();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].orders, (std::vector{order("O1", 1), order("O2", 1)}));
  EXPECT_EQ(messages[1].orders, std::vector{order("O1", 2)});
  EXPECT_EQ(gui->state.load()->orders, (std::vector{order("O1", 2), order("O2", 1)}));
}

TEST_F(Forwarder, WithoutAStateOrdersAreStillQueuedAndShortLocatesRelayedButNothingApplied) {
  gui->state.store(std::nullopt);
  start_tracing();
  send(ev::Orders{"A1", {order("O2")}});
  send(ev::ShortLocateUpdate{locate_request()});
  send(ev::Heartbeat{});
  ASSERT_TRUE(trace.wait_for(3));

  EXPECT_EQ(names_of(app->events()), std::vector<std::string>{"short-locate-update"});
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_FALSE(gui->state.load().has_value());
  EXPECT_EQ(trace.lines().at(2), "[gui-ws] event=Heartbeat \u2014 no state to apply to");
}

TEST_F(Forwarder, AStreamThatCannotStartEndsAtOnceLeavingTheConnectionAlone) {
  fake->script().start_stream.then(std::unexpected(broker::BrokerError::websocket("refused")));
  forward_broker_events(app, fake->stream_starter(), gui, connection.get_token(), settings,
                        {.trace = trace.sink(), .stream_lost = lost.sink()});
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(trace.lines().empty());
  EXPECT_TRUE(lost.lines().empty());
  EXPECT_TRUE(gui->connected.load());
}

TEST_F(Forwarder, AStopSetBeforeAnEventDropsItUnhandled) {
  start_tracing();
  connection.request_stop();
  send(ev::Orders{"A1", {order("O2")}});
  ASSERT_TRUE(ended_within(5s));

  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(gui->state.load()->orders, std::vector<model::Order>{order("O1")});
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(Forwarder, AStopSetWhileWaitingEndsTheForwarderAtTheNextTimeout) {
  settings.event_wait = 50ms;
  start_tracing();
  send(ev::Heartbeat{});
  ASSERT_TRUE(trace.wait_for(1));  // waiting again now

  connection.request_stop();
  // The stream is still open, so only a time-out can have shown the stop.
  EXPECT_TRUE(ended_within(2s));
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(lost.lines().empty());
  EXPECT_TRUE(gui->connected.load());
}

TEST_F(Forwarder, AStreamClosedByTheBrokerMarksTheCurrentConnectionDown) {
  start_tracing();
  send(ev::PriceUpdate{last_price("AAPL", 2.0)});
  events.reset();  // the broker's side ends
  ASSERT_TRUE(ended_within(5s));

  // Events already sent are handled first.
  EXPECT_EQ(app->events(), (std::vector<EmittedEvent>{
                               {"state-update", state_update_payload()},
                               {"connection-status", R"({"connected":false,"account":null,"status":"Disconnected"})"},
                           }));
  EXPECT_FALSE(gui->connected.load());
  EXPECT_EQ(lost.lines(), std::vector<std::string>{"[gui-ws] event stream ended"});
}

TEST_F(Forwarder, AClosedStreamLeavesANewerConnectionAlone) {
  start_tracing();
  gui->stop_flag.store(std::stop_source());  // a later connect stored its own flag
  events.reset();
  ASSERT_TRUE(ended_within(5s));

  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(gui->connected.load());
  EXPECT_TRUE(lost.lines().empty());
}

TEST_F(Forwarder, AClosedStreamOfAStoppedConnectionIsNoLoss) {
  start_tracing();
  connection.request_stop();
  events.reset();
  ASSERT_TRUE(ended_within(5s));

  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(gui->connected.load());  // the disconnect that stopped it owns the flag
  EXPECT_TRUE(lost.lines().empty());
}

TEST_F(Forwarder, TraceLinesShowTheEventTheAccountsAndTheUpdate) {
  auto state = state_on_a1();
  state.accounts.push_back(account("C\"3"));
  state.metrics_cache["C\"3"] = metrics_with_equity(5.0);
  gui->state.store(state);
  start_tracing();
  send(ev::AccountSwitched{"C\"3"});
  send(ev::Positions{"C\"3", {position("P2"), position("P3")}});
  send(ev::OrderRejection{"", "", "none matches"});
  ASSERT_TRUE(trace.wait_for(5));

  const auto written = trace.lines();
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0],
            R"([gui-ws] event=AccountSwitched { account_id: "C\"3" } applied=true account_before=Some("A1"))"
            R"( account_after=Some("C\"3"))");
  EXPECT_EQ(written[1], R"([gui-ws] emitting state-update: account=Some("C\"3") metrics=true positions=0 orders=0)");
  EXPECT_TRUE(written[2].starts_with(R"([gui-ws] event=Positions { account_id: "C\"3", positions: [Position {)"));
  EXPECT_TRUE(written[2].ends_with(R"( applied=true account_before=Some("C\"3") account_after=Some("C\"3"))"));
  EXPECT_EQ(written[3], R"([gui-ws] emitting state-update: account=Some("C\"3") metrics=true positions=2 orders=0)");
  EXPECT_EQ(written[4],
            R"([gui-ws] event=OrderRejection { order_code: "", symbol: "", reason: "none matches" } applied=false)"
            R"( account_before=Some("C\"3") account_after=Some("C\"3"))");
}

TEST_F(Forwarder, WithoutACurrentAccountBothAccountsAreNone) {
  gui->state.store(state::AppState{});
  start_tracing();
  send(ev::Heartbeat{});
  ASSERT_TRUE(trace.wait_for(1));
  settle();
  EXPECT_EQ(trace.lines().at(0), "[gui-ws] event=Heartbeat applied=false account_before=None account_after=None");
}

TEST_F(Forwarder, TheEventTextIsCutAfterTwoHundredCharactersNeverInsideOne) {
  const std::string prefix = R"(OrderRejection { order_code: "", symbol: "", reason: ")";
  const std::string suffix = R"(" })";
  // Alternating three- and four-byte characters, so a cut by bytes would split one.
  auto mixed = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i % 2 == 0 ? "\u20ac" : "\U0001F600";
    return text;
  };
  const std::size_t fits = 200 - prefix.size() - suffix.size();  // exactly 200 characters in all

  start_tracing();
  send(ev::OrderRejection{"", "", mixed(300)});
  send(ev::OrderRejection{"", "", mixed(fits)});
  ASSERT_TRUE(trace.wait_for(2));

  const std::string after = R"( applied=false account_before=Some("A1") account_after=Some("A1"))";
  const auto written = trace.lines();
  EXPECT_EQ(written[0], "[gui-ws] event=" + prefix + mixed(200 - prefix.size()) + after);
  EXPECT_EQ(written[1], "[gui-ws] event=" + prefix + mixed(fits) + suffix + after);
  EXPECT_TRUE(text::is_valid_utf8(written[0]));
}

// One Heartbeat, then the broker's side closes the stream; the lines go where the default
// sinks send them.
void forward_one_heartbeat_with_the_default_lines() {
  auto app = std::make_shared<app::FakeApp>();
  auto gui = std::make_shared<app::GuiState>(std::nullopt);
  gui->state.store(state_on_a1());
  std::stop_source connection;
  gui->stop_flag.store(connection);
  auto fake = std::make_shared<fake_broker::FakeBroker>();
  auto finished = std::async(std::launch::async, [&] {
    forward_broker_events(app, fake->stream_starter(), gui, connection.get_token(), {.event_wait = 20ms});
  });
  fake->take_event_sender(5s)->send(ev::Heartbeat{});
  finished.wait();
  std::exit(0);
}

// The debug switch is read once per process, so each setting gets a process of its own.
TEST(ForwarderDefaultLines, TracesFollowTheDebugSwitchAndALostStreamIsAlwaysWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KESTRUNE_DEBUG", "1", 1);
        forward_one_heartbeat_with_the_default_lines();
      },
      ::testing::ExitedWithCode(0),
      R"(^\[gui-ws\] event=Heartbeat applied=false account_before=Some\("A1"\) account_after=Some\("A1"\)
\[gui-ws\] event stream ended
$)");
  EXPECT_EXIT(
      {
        unsetenv("KESTRUNE_DEBUG");
        forward_one_heartbeat_with_the_default_lines();
      },
      ::testing::ExitedWithCode(0), R"(^\[gui-ws\] event stream ended
$)");
}

}  // namespace
}  // namespace kestrune::forwarder
