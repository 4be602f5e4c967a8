// Trading hotkeys and application keys in the real window, pressed on the X server's
// keyboard: a hotkey sends one order, a held one too (repeating), Shift+X closes the
// position, Escape opens and closes the dialog, keys typed into the symbol field stay
// there, and Ctrl+W closes the window. A picture of the window is kept as a test artefact.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "page_sample_state.h"
#include "page_window_fixture.h"
#include "probed_page.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> orders_of(const fake_broker::FakeBroker& broker) {
  std::vector<std::string> orders;
  for (const auto& call : broker.calls()) {
    if (call.starts_with("place_order(")) orders.push_back(call);
  }
  return orders;
}

TEST_F(PageWindow, HotkeysTradeFromTheKeyboard) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // The broker keeps the positions through the refresh that follows the connect.
  m_broker->script().get_positions.always(app::samples::page_sample_state().positions);
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_hotkeys.png";
  const int status = run(hotkey_page());
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");
  EXPECT_FALSE(m_timed_out) << "Ctrl+W did not close the window";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report("closing"), true);

  // Typed into the focused symbol field: no order, no close; the order bar showed only the
  // order of the press after Tab.
  EXPECT_EQ(report("typed"), "aapl!X");
  EXPECT_EQ(report("pressed"), nlohmann::json({"Buying 1 AAPL @ 187.45...", "Bought 1 AAPL @ 187.45"}));
  const nlohmann::json held = report("held");
  EXPECT_EQ(held.value("status", ""), "Bought 1 AAPL @ 187.45");
  EXPECT_GT(held.value("repeats", 0), 0) << "the held key never repeated";
  EXPECT_EQ(report("closed"), "Closed AAPL");
  EXPECT_EQ(report("dialog"), nlohmann::json({true, false}));

  // One order per press, the held key's included, then the close of the long position.
  ASSERT_TRUE(m_broker->wait_for_calls("place_order", 3, hang_limit));
  const auto orders = orders_of(*m_broker);
  ASSERT_EQ(orders.size(), 3u) << ::testing::PrintToString(orders);
  EXPECT_EQ(orders[0], orders[1]);
  EXPECT_NE(orders[0].find(R"("AAPL", "BUY", "LIMIT", 1)"), std::string::npos) << orders[0];
  EXPECT_NE(orders[0].find("187.45"), std::string::npos) << orders[0];
  EXPECT_NE(orders[0].find(R"("DAY")"), std::string::npos) << orders[0];
  EXPECT_NE(orders[2].find(R"("AAPL", "SELL", "LIMIT", 100)"), std::string::npos) << orders[2];
  EXPECT_NE(orders[2].find("CLOSING"), std::string::npos) << orders[2];
  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
