// Long status texts in the program's real window, in its own fonts, at every width the window
// allows, measured once the page has settled: the program's own texts read whole, a server's
// reason (up to a whole HTML error page, as a refused close and account switch show it) is cut
// to the room its line has with all of it in the line's title, no text lies over a control or
// takes its click, and the tables and their buttons stay where they were to the pixel, so a
// second click lands where the first one did. The footer stays one row whatever its stamp says.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <iterator>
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
#include "text/debug_text.h"
#include "working_limit_order.h"

namespace kestrune::page_window {
namespace {

using namespace std::chrono_literals;

// The smallest width the window allows, its default and a wide one.
const nlohmann::json widths = {900, 1000, 1280};

// A dxTrade server's refusal with a long reason, as the order command words it.
const std::string long_refusal =
    R"(Error: HTTP error: Order rejected: HTTP 422 {"errorCode":"30017","description":"Order quantity 125000 )"
    R"(for BRK.B exceeds the maximum of 100000 shares allowed for a single order on account D1001 in the )"
    R"(current trading session; split the order into smaller orders or contact the trade desk to raise the )"
    R"(account's per-order limit before sending it again"})";
const std::string refused_connect_reason = "Connection refused (os error 111)";
const std::string live_account_refusal = broker::BrokerError::live_account_guard("U1234567", false).text();

// A proxy's maintenance page, answered with HTTP 503 in place of the broker's reply.
std::string maintenance_page() {
  std::ifstream in(KESTRUNE_PAGE_FIXTURES "/maintenance_page_503.html", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PageWindow, LongStatusTextsReadWholeAndTheTablesStayUnderThePointer) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_status_over_page.png";
  // A close and an account switch refused with a proxy's maintenance page; the second account
  // is live, so the switch reaches the broker.
  const std::string page = maintenance_page();
  ASSERT_EQ(page.size(), 799u);
  m_config.account.allow_live = true;
  m_broker->script().place_order.always(std::unexpected(broker::BrokerError::http("Order rejected: HTTP 503 " + page)));
  m_broker->script().switch_account.always(
      std::unexpected(broker::BrokerError::http("switch_account HTTP 503 " + text::line_safe(page))));
  // The servers' reasons first, then the program's own texts.
  const std::size_t server_texts = 3;
  m_probe_input = {
      {"widths", widths},
      {"texts", nlohmann::json::array({
                    {{"refused", "close"}},
                    {{"refused", "switch"}},
                    {{"line", "ob-status"}, {"text", long_refusal}},
                    {{"line", "status-text"}, {"text", "Error: " + live_account_refusal}},
                    {{"line", "status-text"}, {"text", "Switch failed: " + live_account_refusal}},
                    {{"line", "status-text"},
                     {"text", "Error: " + broker::BrokerError::config(
                                              "Failed to connect to TWS/Gateway at 127.0.0.1:38417 (client_id=2001): " +
                                              refused_connect_reason + ibkr::connect_hint(refused_connect_reason))
                                              .text()}},
                })},
  };
  const std::size_t texts = m_probe_input.at("texts").size();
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
  ASSERT_EQ(shown.size(), 2 * widths.size() * texts);
  for (std::size_t index = 0; index < shown.size(); ++index) {
    const auto& text = shown[index];
    const std::string what = text.at("width").dump() + " px, pane " + text.at("paneOpen").dump() + ": " +
                             text.at("text").get<std::string>().substr(0, 60);
    EXPECT_TRUE(text.at("titled").get<bool>()) << what;
    EXPECT_EQ(text.at("over"), nlohmann::json::array()) << what;
    EXPECT_EQ(text.at("lostClicks"), nlohmann::json::array()) << what;
    EXPECT_FALSE(text.at("moved").get<bool>()) << what;
    if (index % texts < 2) {
      // The whole maintenance page is kept, and shown bounded.
      EXPECT_NE(text.at("text").get<std::string>().find("request id 5f3c9a7e"), std::string::npos) << what;
      EXPECT_FALSE(text.at("whole").get<bool>()) << what;
    }
    if (index % texts >= server_texts) {
      // The program's own texts read whole, on more lines than one.
      EXPECT_TRUE(text.at("whole").get<bool>()) << what;
      EXPECT_GE(text.at("lines").get<int>(), 2) << what;
    }
  }

  // The footer as high with the longest stamp as with none, the tables where they were.
  const nlohmann::json footers = report("footers");
  ASSERT_EQ(footers.size(), 2 * widths.size());
  for (const auto& footer : footers) {
    const auto& seen = footer.at("seen");
    ASSERT_EQ(seen.size(), 2u) << footer.dump();
    EXPECT_EQ(seen[1].at("footer"), seen[0].at("footer")) << footer.dump();
    EXPECT_EQ(seen[1].at("tables"), seen[0].at("tables")) << footer.dump();
  }
  EXPECT_TRUE(m_picture_saved);
}

}  // namespace
}  // namespace kestrune::page_window
