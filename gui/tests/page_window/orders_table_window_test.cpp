// A long orders table in the program's real window, moved through with real key presses while
// the broker keeps reporting new orders: WebKitGTK hands the page Shift+Tab without a key
// name, and a view the trader scrolled must not be pulled back to the focused row.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "broker/event.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "working_limit_order.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

constexpr int initial_orders = 300;
// The order whose Cancel has the focus, far from both ends of the table.
constexpr int focused_order = 149;

std::string key_of(int order) { return "P" + std::to_string(order); }

// The session's orders, P0 placed first; one in ten filled, so rows with and without a
// Cancel stand side by side.
std::vector<model::Order> session_orders() {
  std::vector<model::Order> orders;
  for (int order = 0; order < initial_orders; ++order) {
    orders.push_back(working_limit_order(key_of(order), 13, order));
    if (order % 10 == 5) orders.back().status = "FILLED";
  }
  return orders;
}

TEST_F(PageWindow, KeysMoveBetweenCancelsAndTheViewStaysWhereTheTraderPutItAsOrdersArrive) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_orders_table.png";
  // Later orders stand higher in the table: the one before P149 is P150 (every order around it
  // has a Cancel).
  m_probe_input = {{"initial", initial_orders + 1},  // and the sample state's filled order
                   {"focused", key_of(focused_order)},
                   {"older", focused_order},
                   {"previous", key_of(focused_order + 1)}};
  // The broker's reports once connected: the session's orders, then a new one every 50 ms
  // for as long as the window is open.
  std::jthread reports([this](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    events->send(broker::event::Orders{"D1001", session_orders()});
    for (int order = 0; !stop.stop_requested(); ++order) {
      std::this_thread::sleep_for(50ms);
      events->send(broker::event::Orders{"D1001", {working_limit_order("N" + std::to_string(order), 15, order)}});
    }
  });
  run(orders_table_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished";
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json seen = report("orders");
  // Shift+Tab from a Cancel whose previous row was not drawn goes to that order's Cancel, not
  // to the positions' last Close; Tab goes on to the next one, Shift+Tab comes back.
  EXPECT_EQ(seen.at("shiftTab").at("from"), key_of(focused_order));
  EXPECT_EQ(seen.at("shiftTab").at("previousDrawn"), false) << seen.dump();
  EXPECT_EQ(seen.at("shiftTab").at("focus"), key_of(focused_order + 1)) << seen.dump();
  EXPECT_EQ(seen.at("shiftTab").at("inView"), true) << seen.dump();
  EXPECT_EQ(seen.at("tab").at("focus"), key_of(focused_order - 1)) << seen.dump();
  EXPECT_EQ(seen.at("tab").at("inView"), true) << seen.dump();
  EXPECT_EQ(seen.at("backTo"), key_of(focused_order)) << seen.dump();

  // End shows the oldest orders and Home the newest, and there the view stays as orders
  // arrive: the focus stays on its Cancel, out of view, and the header above the rows.
  for (const char* key : {"end", "home"}) {
    const nlohmann::json& view = seen.at(key);
    EXPECT_GE(view.at("arrived").get<int>(), 5) << view.dump();
    EXPECT_EQ(view.at("focus"), key_of(focused_order)) << view.dump();
    EXPECT_EQ(view.at("headerOnTop"), true) << view.dump();
    EXPECT_FALSE(view.at("shownAfter").empty()) << view.dump();
    for (const auto& shown : view.at("shownAfter")) EXPECT_NE(shown, key_of(focused_order)) << view.dump();
  }
  const nlohmann::json& end = seen.at("end");
  EXPECT_EQ(end.at("shownAfter"), end.at("shownBefore")) << end.dump();
  EXPECT_EQ(end.at("atBottom"), true) << end.dump();
  EXPECT_EQ(end.at("shownAfter").back(), key_of(0)) << end.dump();
  const nlohmann::json& home = seen.at("home");
  EXPECT_EQ(home.at("scrollTopAfter"), 0) << home.dump();
  EXPECT_EQ(home.at("newestFirst"), true) << home.dump();
  // Every row one height, with a Cancel or without, so each stands where the rows not drawn
  // leave room for it.
  EXPECT_EQ(end.at("pitches").size(), 1u) << end.dump();
}

}  // namespace
}  // namespace kestrune::page_window
