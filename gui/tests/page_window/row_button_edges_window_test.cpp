// Real clicks on the rows' Close and Cancel buttons in the program's real window, in tables
// longer than their sections, at every width the window allows: a click at the centre or just
// inside the right edge closes or cancels that row and moves neither table. WebKitGTK's own
// scroll bars are overlay bars that take no room: their band along a section's right edge lay
// over the buttons' right pixels, and a click there scrolled the table instead. The
// short-locate pane's scroll bar keeps its own room beside the form's controls too.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "broker/event.h"
#include "page_sample_state.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "working_limit_order.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

// More rows than either section shows in any window, and a fresh one for every click.
constexpr int table_rows = 60;

std::string row_key(char prefix, int row) {
  char key[8];
  std::snprintf(key, sizeof key, "%c%02d", prefix, row);
  return key;
}

// The quoted argument at `index` (from 0) of each call of `operation`, in call order: the
// symbol a close placed its order for, the order a cancel went out for.
std::vector<std::string> quoted_arguments(const std::vector<std::string>& calls, const std::string& operation,
                                          int index) {
  std::vector<std::string> found;
  for (const auto& call : calls) {
    if (!call.starts_with(operation + "(")) continue;
    std::size_t open = call.find('"');
    for (int skip = 0; skip < index; ++skip) open = call.find('"', call.find('"', open + 1) + 1);
    found.push_back(call.substr(open + 1, call.find('"', open + 1) - open - 1));
  }
  return found;
}

TEST_F(PageWindow, ClicksAtTheRightEdgeOfCloseAndCancelReachThemAndMoveNoTable) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_row_button_edges.png";
  m_probe_input = {{"widths", {900, 1000, 1280}}, {"insets", {"centre", 1, 3, 6}}, {"rows", table_rows}};
  std::jthread reports([this](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    std::vector<model::Order> orders;
    std::vector<model::Position> positions;
    for (int row = 0; row < table_rows; ++row) {
      orders.push_back(working_limit_order(row_key('W', row), 13, row));
      positions.push_back(app::samples::page_sample_position("P" + std::to_string(row), std::to_string(4000 + row),
                                                             row_key('S', row), 100.0, 10.0));
    }
    events->send(broker::event::Orders{"D1001", orders});
    events->send(broker::event::Positions{"D1001", positions});
    // The event stream stays open while the window is.
    while (!stop.stop_requested()) std::this_thread::sleep_for(20ms);
  });
  run(row_button_edges_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json clicks = report("clicks");
  ASSERT_EQ(clicks.size(), 2 * m_probe_input.at("widths").size() * m_probe_input.at("insets").size());
  std::vector<std::string> closed;
  std::vector<std::string> cancelled;
  for (const auto& click : clicks) {
    EXPECT_TRUE(click.at("reached").get<bool>()) << click.dump();
    EXPECT_FALSE(click.at("moved").get<bool>()) << click.dump();
    (click.at("table") == "positions" ? closed : cancelled).push_back(click.at("row").get<std::string>());
  }
  // Each click's own row, once, and nothing else.
  const auto calls = m_broker->calls();
  EXPECT_EQ(quoted_arguments(calls, "place_order", 0), closed);
  EXPECT_EQ(quoted_arguments(calls, "cancel_order", 1), cancelled);

  // In the smallest height, where the pane scrolls, its bar has a room of its own that no
  // control of the form reaches into.
  const nlohmann::json pane = report("pane");
  ASSERT_EQ(pane.size(), m_probe_input.at("widths").size());
  for (const auto& width : pane) {
    EXPECT_TRUE(width.at("scrolls").get<bool>()) << width.dump();
    EXPECT_GT(width.at("barRoom").get<double>(), 0.0) << width.dump();
    EXPECT_EQ(width.at("under"), nlohmann::json::array()) << width.dump();
  }
  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
