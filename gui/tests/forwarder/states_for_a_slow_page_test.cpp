// A page slower than the states: while one waits, a newer one takes its place and carries
// the orders of the one it replaced that its own list lacks, so the page, which keeps every
// order it has seen by key, ends with what it would have had from every state. Order
// reports come in both brokers' shapes: dxTrade's whole lists, IBKR's one order a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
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
  // The keys of the page's orders table as it stands: latest time text first, equal times
  // (and the orders without one) in the order the page first saw their keys.
  std::vector<std::string> table;
};

std::string page_key(const json& order) {
  for (const char* member : {"orderChainId", "orderId"}) {
    if (order.contains(member) && order[member].is_string() && !order[member].get<std::string>().empty()) {
      return order[member].get<std::string>();
    }
  }
  return {};
}

std::string time_text(const json& order) {
  for (const char* member : {"transactionTime", "issueTime"}) {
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
  PageRun result{.taken = app.events(), .page_orders = {}, .table = {}};
  for (const auto& taken : result.taken) {
    if (taken.event != state_update_event) continue;
    const auto payload = json::parse(taken.payload_json);
    for (const auto& order : payload["state"]["orders"]) {
      const auto key = page_key(order);
      if (key.empty()) continue;
      if (!result.page_orders.contains(key)) result.table.push_back(key);
      result.page_orders[key] = order;
    }
  }
  // The time texts are all of one form, so comparing them as bytes compares them as the page does.
  std::ranges::stable_sort(result.table, std::greater<>{}, [&](const std::string& key) { return time_text(result.page_orders[key]); });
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
  EXPECT_EQ(behind.table, every_state.table);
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
                                   {"O1", "O2"}},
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

// A seeded session of order reports of one account: new orders (some at the time of the one
// before, some without a time or a chain id), fills and cancels that give an order a later
// time, and changes that keep it. A dxTrade state lists the orders still listed, newest
// first (some final ones dropped); an IBKR state holds the one order reported, and IBKR
// orders carry no time.
std::vector<broker::BrokerEvent> seeded_session(unsigned seed, bool whole_lists, int count) {
  std::mt19937 random(seed);
  const auto pick = [&](unsigned below) { return static_cast<unsigned>(random() % below); };
  std::vector<model::Order> listed;
  std::vector<broker::BrokerEvent> reports;
  int clock = 10;
  const auto at = [](int seconds) { return "2026-03-02T14:00:" + std::to_string(seconds) + "Z"; };
  for (int i = 0; i < count; ++i) {
    std::vector<std::size_t> working;
    for (std::size_t index = 0; index < listed.size(); ++index) {
      if (listed[index].status == "WORKING") working.push_back(index);
    }
    model::Order report;
    if (working.empty() || pick(2) == 0) {
      const std::string id = "N" + std::to_string(i);
      report = order(id, "WORKING", pick(6) == 0 ? std::nullopt : std::optional(id));
      clock += static_cast<int>(pick(2));
      if (pick(6) != 0) report.transaction_time = at(clock);
      listed.insert(listed.begin(), report);
    } else {
      auto& target = listed[working[pick(static_cast<unsigned>(working.size()))]];
      if (pick(3) != 0) {
        target.status = pick(2) == 0 ? "FILLED" : "CANCELLED";
        target.transaction_time = at(++clock);
      } else {
        target.version = i;
      }
      report = target;
    }
    if (!whole_lists) report.transaction_time.reset();
    std::vector<model::Order> state_orders;
    if (whole_lists) {
      for (const auto& each : listed) {
        if (each.status == "WORKING" || pick(3) != 0) state_orders.push_back(each);
      }
    } else {
      state_orders.push_back(std::move(report));
    }
    reports.push_back(ev::Orders{"A1", std::move(state_orders)});
  }
  return reports;
}

// However the states give way to one another, the page's table stands as a page fed every
// state would show it: the same rows, ties and orders without a time in the same order (the
// FIFO P&L walks the same ties).
TEST(StatesForASlowPage, TheTableStandsInTheOrderEveryStateWouldGiveIt) {
  constexpr int session_length = 8;
  for (const bool whole_lists : {true, false}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const auto session = seeded_session(seed, whole_lists, session_length);
      const std::vector<Step> every_state(session.begin(), session.end());
      const auto expected = page_run(every_state, false).table;
      // Bit i of a pattern: the page takes what waits after the state of report i.
      for (unsigned pattern = 0; pattern < (1U << (session_length - 1)); ++pattern) {
        std::vector<Step> steps;
        for (int i = 0; i < session_length; ++i) {
          steps.emplace_back(session[static_cast<std::size_t>(i)]);
          if ((pattern >> i & 1U) != 0) steps.emplace_back(PageTakes{});
        }
        EXPECT_EQ(page_run(steps, true).table, expected)
            << (whole_lists ? "dxTrade" : "IBKR") << " seed " << seed << " pattern " << pattern;
      }
    }
  }
}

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
