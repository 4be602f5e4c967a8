// The mouse wheel over a long orders table in the program's real window while the broker
// reports a new order every 50 ms: every click moves the view by its step, the arrivals move
// it by nothing, and a view left a few pixels above the end stays there.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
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

constexpr int table_orders = 300;
constexpr int wheel_clicks = 22;

TEST_F(PageWindow, EveryWheelClickMovesTheOrdersViewAsOrdersArrive) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_orders_wheel.png";
  m_probe_input = {{"initial", table_orders + 1},  // and the sample state's order
                   {"clicks", wheel_clicks}};
  std::jthread reports([this](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    std::vector<model::Order> orders;
    for (int order = 0; order < table_orders; ++order) {
      orders.push_back(working_limit_order("P" + std::to_string(order), 13, order));
    }
    events->send(broker::event::Orders{"D1001", orders});
    for (int order = 0; !stop.stop_requested(); ++order) {
      std::this_thread::sleep_for(50ms);
      events->send(broker::event::Orders{"D1001", {working_limit_order("N" + std::to_string(order), 15, order)}});
    }
  });
  run(orders_wheel_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished";
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json seen = report("wheel");
  // The view's move net of the arrivals is the clicks' own, to within rounding.
  const nlohmann::json& wheel = seen.at("wheel");
  EXPECT_GT(wheel.at("step").get<double>(), 0.0) << wheel.dump();
  EXPECT_EQ(wheel.at("stepsTotal").get<double>(), wheel_clicks * wheel.at("step").get<double>()) << wheel.dump();
  EXPECT_LE(std::abs(wheel.at("moved").get<double>() - wheel.at("stepsTotal").get<double>()), 2.0) << wheel.dump();
  const nlohmann::json& near_end = seen.at("nearEnd");
  EXPECT_LE(std::abs(near_end.at("leftAfter").get<double>() - 30.0), 1.0) << near_end.dump();
  EXPECT_LE(std::abs(near_end.at("moved").get<double>()), 1.0) << near_end.dump();
}

}  // namespace
}  // namespace kestrune::page_window
