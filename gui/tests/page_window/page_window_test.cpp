// The program's page in a real WebKitGTK window, with the real dispatcher and a FakeBroker
// at the connect seam: a click on Connect shows the broker's account and metrics, and the
// engine's own time and number formatting is recorded. A picture of the window is kept as
// a test artefact.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string>

#include "page_window_fixture.h"
#include "probed_page.h"

namespace kestrune::page_window {
namespace {

TEST_F(PageWindow, ConnectShowsTheBrokersAccountAndMetrics) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_connected.png";
  run(probed_page());
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");

  const nlohmann::json page = report("page");
  EXPECT_EQ(page.value("status", ""), "dxTrade");
  EXPECT_EQ(page.value("button", ""), "Disconnect");
  EXPECT_EQ(page.value("account", ""), "DEMO-1001 \u00b7 Paper \u00b7 EQUITY/OPTION \u00b7 USD");
  EXPECT_EQ(page.at("accounts"),
            nlohmann::json({"D1001 \u00b7 DEMO-1001 \u00b7 Paper", "L2002 \u00b7 LIVE-2002 \u00b7 Live"}));
  EXPECT_EQ(page.at("metrics"), nlohmann::json({"102345.68", "200000.00", "-125.50", "310.25", "2500.00"}));
  EXPECT_EQ(page.value("badge", ""), "v0.9.360 (6059ce93)");

  // What this engine makes of the server's time text and of the page's formats.
  const nlohmann::json engine = report("engine");
  EXPECT_EQ(engine.value("serverTime", 0.0), 1772461798123.0);
  const std::string time_of_day = engine.value("timeOfDay", "");
  EXPECT_TRUE(time_of_day == "9:30:01 AM" || time_of_day == "9:30:01\u202fAM") << time_of_day;
  EXPECT_EQ(engine.value("grouped", ""), "12,500");
  EXPECT_EQ(engine.value("fixed", ""), "1.00");

  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
