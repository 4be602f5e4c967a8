// Long status texts in the program's real window, in its own fonts: a broker's refusal with
// its whole reason in the order bar, a refused connection in the header. Each reads whole,
// laid over the page, while the tables and their buttons stay where they were to the pixel,
// so a second click lands where the first one did.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "broker/error.h"
#include "broker/event.h"
#include "ibkr/connect_hint.h"
#include "page_sample_state.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "working_limit_order.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

// A dxTrade server's refusal with a long reason, as the order command words it: eight lines
// of the order bar's status line.
const std::string long_refusal =
    R"(Error: HTTP error: Order rejected: HTTP 422 {"errorCode":"30017","description":"Order quantity 125000 )"
    R"(for BRK.B exceeds the maximum of 100000 shares allowed for a single order on account D1001 in the )"
    R"(current trading session; split the order into smaller orders or contact the trade desk to raise the )"
    R"(account's per-order limit before sending it again"})";
const std::string refused_connect_reason = "Connection refused (os error 111)";

const nlohmann::json shown_texts = nlohmann::json::array({
    {{"line", "ob-status"}, {"text", long_refusal}},
    {{"line", "status-text"}, {"text", "Error: " + broker::BrokerError::live_account_guard("U1234567", false).text()}},
    {{"line", "status-text"},
     {"text",
      "Error: " + broker::BrokerError::config("Failed to connect to TWS/Gateway at 127.0.0.1:38417 (client_id=2001): " +
                                              refused_connect_reason + ibkr::connect_hint(refused_connect_reason))
                      .text()}},
});

TEST_F(PageWindow, LongStatusTextsReadWholeAndTheTablesStayUnderThePointer) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_status_over_page.png";
  m_probe_input = shown_texts;
  // Positions and working orders, so both tables have a button to stay under the pointer;
  // the event stream stays open while the window is.
  std::jthread reports([this](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    events->send(broker::event::Orders{"D1001", {working_limit_order("W1", 15, 0), working_limit_order("W2", 15, 0)}});
    events->send(broker::event::Positions{"D1001", app::samples::page_sample_state().positions});
    while (!stop.stop_requested()) std::this_thread::sleep_for(20ms);
  });
  run(status_over_page_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json shown = report("shown");
  ASSERT_EQ(shown.size(), shown_texts.size());
  for (const auto& text : shown) {
    EXPECT_TRUE(text.at("whole").get<bool>()) << text.dump();
    EXPECT_EQ(text.at("after"), text.at("before")) << text.dump();
  }
  EXPECT_GE(shown[0].at("lines").get<int>(), 8) << shown[0].dump();
  EXPECT_GE(shown[1].at("lines").get<int>(), 2) << shown[1].dump();
  EXPECT_GE(shown[2].at("lines").get<int>(), 2) << shown[2].dump();
}

}  // namespace
}  // namespace kestrune::page_window
