#include "refresh/refresh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/event_payloads.h"
#include "app/gui_state.h"
#include "app/order_log_message.h"
#include "broker/channel.h"
#include "dispatcher_fixture.h"
#include "fake_app.h"
#include "fake_broker/fake_broker.h"
#include "line_log.h"
#include "refresh/order_history_window.h"
#include "sample_records.h"

namespace kestrune::refresh {
namespace {

using namespace std::chrono_literals;
using app::EmittedEvent;
using app::samples::account;
using app::samples::order;
using app::samples::position;

// On account A1, with one position and one order.
state::AppState state_on_a1() {
  state::AppState state;
  state.current_account = account("A1");
  state.accounts = {account("A1")};
  state.positions = {position("P1")};
  state.orders = {order("O1")};
  return state;
}

const broker::BrokerError failure = broker::BrokerError::http("HTTP 503: down");

// A connected FakeBroker, a state on A1, the order log's channel held by the test.
class Refresh : public ::testing::Test {
 protected:
  explicit Refresh(fake_broker::FakeBrokerOptions options = {})
      : fake(std::make_shared<fake_broker::FakeBroker>(std::move(options))) {
    gui->broker.store(fake);
    gui->state.store(state_on_a1());
    auto [sender, receiver] = broker::make_channel<app::OrderLogMessage>();
    gui->order_log_sender.store(app::OrderLogSender{std::move(sender)});
    order_log.emplace(std::move(receiver));
  }

  void refresh() { refresh_and_push(*app, *gui, runtime, lines.sink()); }

  std::vector<app::OrderLogOrders> queued() {
    std::vector<app::OrderLogOrders> messages;
    while (auto message = order_log->recv_for(0ms)) messages.push_back(std::get<app::OrderLogOrders>(*message));
    return messages;
  }

  // The one "state-update" that carries the state as it is now.
  std::vector<EmittedEvent> one_state_update() {
    return {{"state-update", app::json_text_of(app::StateUpdatePayload{gui->state.load().value()})}};
  }

  void expect_lists_untouched() {
    const auto state = gui->state.load().value();
    EXPECT_EQ(state.positions, std::vector{position("P1")});
    EXPECT_EQ(state.orders, std::vector{order("O1")});
  }

  std::shared_ptr<app::FakeApp> app = std::make_shared<app::FakeApp>();
  std::shared_ptr<app::GuiState> gui = std::make_shared<app::GuiState>(std::nullopt);
  std::shared_ptr<fake_broker::FakeBroker> fake;
  std::optional<broker::Receiver<app::OrderLogMessage>> order_log;
  app::LineLog lines;  // outlives the runtime, whose jobs write to it
  runtime::Runtime runtime;
};

TEST_F(Refresh, AppliesBothListsToTheCurrentAccountLogsTheOrdersAndPublishesOnce) {
  fake->script().get_positions.then(std::vector{position("P2")});
  fake->script().get_orders.then(std::vector{order("O2"), order("O3")});
  const auto before = std::chrono::system_clock::now();
  refresh();
  const auto after = std::chrono::system_clock::now();

  const auto state = gui->state.load().value();
  EXPECT_EQ(state.positions, std::vector{position("P2")});
  EXPECT_EQ(state.orders, (std::vector{order("O2"), order("O3")}));
  const auto messages = queued();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].account_id, "A1");
  EXPECT_EQ(messages[0].orders, (std::vector{order("O2"), order("O3")}));
  EXPECT_EQ(app->events(), one_state_update());
  EXPECT_TRUE(lines.lines().empty());

  // The history runs from New York's midnight to a now read after the two lists.
  const auto calls = fake->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "get_positions()");
  EXPECT_EQ(calls[1], "get_orders()");
  long long from_ms = 0;
  long long to_ms = 0;
  ASSERT_EQ(std::sscanf(calls[2].c_str(), "request_order_history(%lld, %lld)", &from_ms, &to_ms), 2);
  const auto to = std::chrono::system_clock::time_point(std::chrono::milliseconds(to_ms));
  EXPECT_LE(std::chrono::floor<std::chrono::milliseconds>(before), to);
  EXPECT_LE(to, after);
  EXPECT_EQ(from_ms, order_history_window(to, *date::locate_zone("America/New_York")).from_ms);
}

struct FailureCase {
  const char* what;
  bool positions_fail;
  bool orders_fail;
  bool history_fails;
  std::vector<std::string> lines;
};

TEST_F(Refresh, AFailedCallLeavesItsListAloneAndStillPublishesOnce) {
  const std::string text = failure.text();
  const FailureCase cases[] = {
      {"positions", true, false, false, {"[refresh] get_positions failed: " + text}},
      {"orders", false, true, false, {"[refresh] get_orders failed: " + text}},
      {"both lists",
       true,
       true,
       false,
       {"[refresh] get_positions failed: " + text, "[refresh] get_orders failed: " + text}},
      {"history", false, false, true, {"[refresh] request_order_history failed: " + text}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    gui->state.store(state_on_a1());
    if (row.positions_fail) {
      fake->script().get_positions.then(std::unexpected(failure));
    } else {
      fake->script().get_positions.then(std::vector{position("P2")});
    }
    if (row.orders_fail) {
      fake->script().get_orders.then(std::unexpected(failure));
    } else {
      fake->script().get_orders.then(std::vector{order("O2")});
    }
    if (row.history_fails) fake->script().request_order_history.then(std::unexpected(failure));
    app::LineLog written;
    const std::size_t events_before = app->events().size();

    refresh_and_push(*app, *gui, runtime, written.sink());

    const auto state = gui->state.load().value();
    EXPECT_EQ(state.positions, std::vector{position(row.positions_fail ? "P1" : "P2")});
    EXPECT_EQ(state.orders, std::vector{order(row.orders_fail ? "O1" : "O2")});
    EXPECT_EQ(queued().size(), row.orders_fail ? 0u : 1u);
    EXPECT_EQ(app->events().size(), events_before + 1);
    EXPECT_EQ(app->events().back(), one_state_update().front());
    EXPECT_EQ(written.lines(), row.lines);
  }
}

TEST_F(Refresh, ARefreshLogsOnlyTheOrdersThatChangedSinceTheLastList) {
  fake->script().get_orders.then(std::vector{order("O2", 1), order("O3", 1)});
  fake->script().get_orders.then(std::vector{order("O2", 1), order("O3", 1)});
  fake->script().get_orders.then(std::vector{order("O2", 1), order("O3", 2)});
  for (int n = 0; n < 3; ++n) refresh();

  const auto messages = queued();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].orders, (std::vector{order("O2", 1), order("O3", 1)}));
  EXPECT_EQ(messages[1].orders, std::vector{order("O3", 2)});
  EXPECT_EQ(gui->state.load()->orders, (std::vector{order("O2", 1), order("O3", 2)}));
}

TEST_F(Refresh, AnEmptyOrderListLogsNothingButEmptiesTheState) {
  refresh();  // the fake answers empty lists
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(gui->state.load()->orders.empty());
  EXPECT_TRUE(gui->state.load()->positions.empty());
  EXPECT_EQ(app->events(), one_state_update());
}

TEST_F(Refresh, WithoutACurrentAccountTheListsGoUnderTheEmptyId) {
  gui->state.store(state::AppState{});
  fake->script().get_orders.then(std::vector{order("O2")});
  refresh();
  const auto messages = queued();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].account_id, "");
  EXPECT_EQ(gui->state.load()->orders, std::vector{order("O2")});
}

TEST_F(Refresh, WithoutABrokerNothingHappens) {
  gui->broker.store(nullptr);
  refresh();
  EXPECT_TRUE(fake->calls().empty());
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(queued().empty());
  expect_lists_untouched();
}

TEST_F(Refresh, WithoutAStateTheBrokerIsAskedButNothingIsAppliedOrPublished) {
  gui->state.store(std::nullopt);
  fake->script().get_orders.then(std::vector{order("O2")});
  refresh();
  EXPECT_EQ(fake->calls().size(), 3u);
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(queued().empty());
  EXPECT_FALSE(gui->state.load().has_value());
}

TEST_F(Refresh, AFailedJobIsWrittenAndNothingIsAppliedOrPublished) {
  fake->throw_from("get_orders", "socket torn");
  refresh();
  EXPECT_EQ(lines.lines(),
            std::vector<std::string>{"[refresh] task join error: the job failed with an exception: socket torn"});
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(queued().empty());
  expect_lists_untouched();
}

TEST_F(Refresh, NoPartOfTheStateIsLockedWhileTheBrokerIsCalled) {
  fake->hold("get_positions");
  auto finished = std::async(std::launch::async, [this] { refresh(); });
  ASSERT_TRUE(fake->wait_for_calls("get_positions", 1, 5s));

  // Each part answers while the call is held; get_orders cannot have begun.
  EXPECT_TRUE(gui->state.load().has_value());
  EXPECT_TRUE(gui->order_log_sender.load().has_value());
  EXPECT_EQ(gui->broker.load(), fake);
  EXPECT_EQ(fake->calls(), std::vector<std::string>{"get_positions()"});

  fake->release("get_positions");
  finished.wait();
  EXPECT_EQ(app->events().size(), 1u);
}

struct PushOnlyCase {
  const char* what;
  broker::FetchedLists fetched;
};

// A broker that delivers a list only through its event stream answers the request with an
// empty stub; the lists its stream delivered stay.
class PushOnlyRefresh : public Refresh, public ::testing::WithParamInterface<PushOnlyCase> {
 protected:
  PushOnlyRefresh() : Refresh({.fetched_lists = GetParam().fetched}) {}
};

TEST_P(PushOnlyRefresh, OnlyTheFetchedListsAreAppliedAndLogged) {
  const auto fetched = GetParam().fetched;
  refresh();

  const auto state = gui->state.load().value();
  EXPECT_EQ(state.positions.empty(), fetched.positions);
  EXPECT_EQ(state.orders.empty(), fetched.orders);
  EXPECT_TRUE(queued().empty());  // an empty list is never logged; a skipped one neither
  EXPECT_EQ(app->events(), one_state_update());
  EXPECT_EQ(fake->calls().size(), 3u);  // the history is asked for all the same
}

void PrintTo(const PushOnlyCase& row, std::ostream* out) { *out << row.what; }

INSTANTIATE_TEST_SUITE_P(Refresh, PushOnlyRefresh,
                         ::testing::Values(PushOnlyCase{"NoLists", {.positions = false, .orders = false}},
                                           PushOnlyCase{"PositionsOnly", {.positions = true, .orders = false}}),
                         [](const ::testing::TestParamInfo<PushOnlyCase>& param) {
                           return std::string(param.param.what);
                         });

using RefreshCommand = app::DispatcherFixture;

TEST_F(RefreshCommand, RepliesNullAfterTheStateUpdate) {
  EXPECT_EQ(outcome_of("refresh"), app::CommandOutcome("null"));
  EXPECT_TRUE(app->events().empty());  // no broker: nothing else happens

  gui->broker.store(std::make_shared<fake_broker::FakeBroker>());
  gui->state.store(state_on_a1());
  EXPECT_EQ(outcome_of("refresh"), app::CommandOutcome("null"));
  ASSERT_EQ(app->events().size(), 1u);
  EXPECT_EQ(app->events()[0].event, "state-update");
}

}  // namespace
}  // namespace kestrune::refresh
