// A limit order typed into the order bar of the program's real window with real key presses
// reaches the broker.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "page_window_fixture.h"
#include "probed_page.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

TEST_F(PageWindow, LimitOrderTypedIntoTheOrderBarReachesTheBroker) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_order_entry.png";
  run(order_entry_page());
  ASSERT_FALSE(m_timed_out) << "the order was not sent; the focus went " << report("focus trail") << "; the broker saw "
                            << ::testing::PrintToString(m_broker->calls());
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed") << "; the focus went " << report("focus trail");

  const nlohmann::json bar = report("order bar");
  EXPECT_EQ(bar.value("status", ""), "Order sent");
  EXPECT_EQ(bar.value("name", ""), "Apple Inc.");
  EXPECT_EQ(bar.value("borrow", ""), "ETB");
  EXPECT_EQ(bar.value("quote", ""), "187.45 / 187.50Last: 187.48");
  EXPECT_EQ(bar.value("symbolField", ""), "aapl");

  // The lookup subscribed to the symbol's quotes (Enter's and, when typing paused long enough,
  // the delayed one: each subscribes, the page's order going its own way beside them). The
  // order: symbol upper-cased, side, type, quantity, price, no stop price, time in force; no
  // position effect, as the refresh after connecting left no position.
  ASSERT_TRUE(m_broker->wait_for_calls("subscribe_quotes", 1, hang_limit)) << ::testing::PrintToString(m_broker->calls());
  std::vector<std::string> calls = m_broker->calls();
  std::erase_if(calls, [](const std::string& call) {
    return !call.starts_with("subscribe_quotes") && !call.starts_with("place_order");
  });
  std::ranges::sort(calls);
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"(place_order("AAPL", "SELL", "LIMIT", 25.0, Some(187.4), None, "DAY", None, Some("3001")))",
                       R"(subscribe_quotes(["AAPL"]))",
                   }));
  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
