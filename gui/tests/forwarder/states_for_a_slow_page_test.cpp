// A page slower than the states: while one waits, a newer one takes its place and carries
// the orders of the one it replaced that its own list lacks, so the page, which keeps every
// order it has seen by key, ends with what it would have had from every state. Order
// reports come in both brokers' shapes: dxTrade's whole lists, IBKR's one order a report.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "app/native_events.h"
#include "fake_app.h"
#include "sample_records.h"

namespace kestrune::app {
namespace {

using nlohmann::json;
namespace ev = broker::event;

model::Order order(std::string id, std::string status, std::optional<std::string> chain = std::nullopt) {
  auto record = samples::order(std::move(id));
  record.status = std::move(status);
  record.order_chain_id = std::move(chain);
  return record;
}

model::Order keyless() {
  model::Order record;
  record.status = "WORKING";
  return record;
}

ev::PriceUpdate quote(double last) {
  model::PriceQuote price;
  price.symbol = "AAPL";
  price.last = last;
  return ev::PriceUpdate{price};
}

state::AppState state_on_a1() {
  state::AppState state;
  state.current_account = samples::account("A1");
  state.accounts = {samples::account("A1"), samples::account("B2")};
  state.connected = true;
  state.status = "Connected";
  return state;
}

// A broker event applied to the state, followed by its state; a "connection-status"; or the
// page taking what waits.
struct Status {};
struct PageTakes {};
using Step = std::variant<broker::BrokerEvent, Status, PageTakes>;

struct PageRun {
  std::vector<EmittedEvent> taken;
  // What the page keeps: every order it has seen, by its key, the last record of each.
  std::map<std::string, json> page_orders;
};

std::string page_key(const json& order) {
  for (const char* member : {"orderChainId", "orderId"}) {
    if (order.contains(member) && order[member].is_string() && !order[member].get<std::string>().empty()) {
      return order[member].get<std::string>();
    }
  }
  return {};
}

PageRun page_run(const std::vector<Step>& steps, bool page_behind) {
  FakeApp app;
  auto state = state_on_a1();
  if (page_behind) app.hold_page();
  for (const auto& step : steps) {
    if (const auto* event = std::get_if<broker::BrokerEvent>(&step)) {
      state.apply_event(*event);
      emit_state_update(app, state);
    } else if (std::holds_alternative<Status>(step)) {
      emit_connection_status(app, {.connected = true, .account = "A1", .status = "Connected"});
    } else if (page_behind) {
      app.release_page();
      app.hold_page();
    }
  }
  app.release_page();
  PageRun result{.taken = app.events(), .page_orders = {}};
  for (const auto& taken : result.taken) {
    if (taken.event != state_update_event) continue;
    const auto payload = json::parse(taken.payload_json);
    for (const auto& order : payload["state"]["orders"]) {
      if (const auto key = page_key(order); !key.empty()) result.page_orders[key] = order;
    }
  }
  return result;
}

std::vector<std::string> names_of(const std::vector<EmittedEvent>& events) {
  std::vector<std::string> names;
  for (const auto& event : events) names.push_back(event.event);
  return names;
}

// The last state the page took, without its orders: what it shows as it stands.
json last_state_but_orders(const std::vector<EmittedEvent>& taken) {
  for (auto event = taken.rbegin(); event != taken.rend(); ++event) {
    if (event->event != state_update_event) continue;
    auto state = json::parse(event->payload_json)["state"];
    state.erase("orders");
    return state;
  }
  return nullptr;
}

std::vector<std::string> order_ids_of_last_state(const std::vector<EmittedEvent>& taken) {
  for (auto event = taken.rbegin(); event != taken.rend(); ++event) {
    if (event->event != state_update_event) continue;
    std::vector<std::string> ids;
    const auto payload = json::parse(event->payload_json);
    for (const auto& order : payload["state"]["orders"]) {
      ids.push_back(order["orderId"].is_string() ? order["orderId"].get<std::string>() : "-");
    }
    return ids;
  }
  return {};
}

struct SlowPageCase {
  const char* name;
  std::vector<Step> steps;
  // What the page takes while it is behind, and the orders of the last state it takes.
  std::vector<std::string> taken;
  std::vector<std::string> last_state_orders;
};

void PrintTo(const SlowPageCase& row, std::ostream* out) { *out << row.name; }

class StatesForASlowPage : public ::testing::TestWithParam<SlowPageCase> {};

TEST_P(StatesForASlowPage, ThePageEndsWithEveryOrderAndTheLastValues) {
  const auto& row = GetParam();
  const PageRun behind = page_run(row.steps, true);
  const PageRun every_state = page_run(row.steps, false);

  EXPECT_EQ(names_of(behind.taken), row.taken);
  EXPECT_EQ(order_ids_of_last_state(behind.taken), row.last_state_orders);
  EXPECT_EQ(behind.page_orders, every_state.page_orders);
  EXPECT_EQ(last_state_but_orders(behind.taken), last_state_but_orders(every_state.taken));
}

const std::vector<std::string> one_state = {"state-update"};

INSTANTIATE_TEST_SUITE_P(
    Forwarder, StatesForASlowPage,
    ::testing::Values(SlowPageCase{"SingleOrderReportsOfIbkr",
                                   {ev::Orders{"A1", {order("O1", "WORKING")}}, quote(1.0),
                                    ev::Orders{"A1", {order("O2", "WORKING")}},
                                    ev::Orders{"A1", {order("O1", "FILLED")}}, quote(2.0)},
                                   one_state,
                                   {"O2", "O1"}},
                      SlowPageCase{"WholeListsOfDxtradeThatDropSettledOrders",
                                   {ev::Orders{"A1", {order("O1", "WORKING"), order("O2", "WORKING")}},
                                    ev::Orders{"A1", {order("O2", "FILLED"), order("O3", "WORKING")}}, quote(1.0),
                                    ev::Orders{"A1", {order("O3", "CANCELLED")}}},
                                   one_state,
                                   {"O1", "O2", "O3"}},
                      SlowPageCase{"OrdersOfOneChainAreOneOrderToThePage",
                                   {ev::Orders{"A1", {order("O1", "WORKING", "C1"), keyless()}},
                                    ev::Orders{"A1", {order("O2", "WORKING", "C1")}},
                                    ev::Orders{"A1", {order("O3", "WORKING")}}},
                                   one_state,
                                   {"O2", "O3"}},
                      SlowPageCase{"AConnectionStatusEndsTheRun",
                                   {ev::Orders{"A1", {order("O1", "WORKING")}}, quote(1.0), Status{},
                                    ev::Orders{"A1", {order("O2", "WORKING")}}, quote(2.0)},
                                   {"state-update", "connection-status", "state-update"},
                                   {"O2"}},
                      SlowPageCase{"AnAccountSwitchEndsTheRun",
                                   {ev::Orders{"A1", {order("O1", "WORKING")}}, ev::AccountSwitched{"B2"},
                                    ev::Orders{"B2", {order("O5", "WORKING")}}},
                                   {"state-update", "state-update"},
                                   {"O5"}},
                      SlowPageCase{"AStateThePageTookIsNotCarriedAgain",
                                   {ev::Orders{"A1", {order("O1", "WORKING")}}, PageTakes{},
                                    ev::Orders{"A1", {order("O2", "WORKING")}}, quote(1.0)},
                                   {"state-update", "state-update"},
                                   {"O2"}}),
    [](const ::testing::TestParamInfo<SlowPageCase>& param) { return std::string(param.param.name); });

// Whatever else is sent keeps its order, and waits behind at most the one state: a state
// sent after it takes the waiting one's place behind it.
TEST(StatesForASlowPage, OtherEventsKeepTheirOrderAndWaitBehindAtMostOneState) {
  FakeApp app;
  auto state = state_on_a1();
  app.hold_page();
  const auto send_state = [&](broker::BrokerEvent event) {
    state.apply_event(std::move(event));
    emit_state_update(app, state);
  };
  send_state(ev::Orders{"A1", {order("O1", "WORKING")}});
  app.emit("short-locate-update", "1");
  send_state(quote(1.0));
  app.emit("short-locate-update", "2");
  send_state(ev::Orders{"A1", {order("O2", "WORKING")}});
  app.release_page();

  const auto taken = app.events();
  EXPECT_EQ(names_of(taken), (std::vector<std::string>{"short-locate-update", "short-locate-update", "state-update"}));
  EXPECT_EQ(order_ids_of_last_state(taken), (std::vector<std::string>{"O1", "O2"}));
}

}  // namespace
}  // namespace kestrune::app
