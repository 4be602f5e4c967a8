// The refusals and errors of an order, a close and a cancel, and the connection's own texts,
// read whole in the status line they are shown in, laid out by the real window in its own
// fonts (a narrower font elsewhere proves nothing). Texts that carry a symbol or quantity are
// measured with long realistic ones; a broker's refusal carries its whole reason, on as many
// lines as it takes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ibkr/tws_entered_orders.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "trading/close_symbol_position.h"

namespace kestrune::page_window {
namespace {

const std::string priced_for_other_side(trading::priced_for_other_side_text);
const std::string entered_at_tws(ibkr::entered_at_tws_cancel_text);
const std::string not_a_stock(trading::not_a_stock_text);
const std::string held_in_other_currency = trading::held_in_other_currency_text("CAD");
const std::string held_in_us_listings = trading::held_in_us_listings_text(2);
// A dxTrade server's refusal as the order command words it, and a cancel TWS refused.
const std::string order_refused =
    R"(HTTP error: Order rejected: HTTP 400 {"errorCode":"30002","description":"Order quantity exceeds the )"
    R"(maximum allowed for BRK.B"})";
const std::string cancel_refused =
    "Failed to cancel order: 10148: OrderId 1042 that needs to be cancelled cannot be cancelled, "
    "state: PendingCancel.";

// The line each text is shown in and the text as the page writes it: a close from the row's
// Close button ("Close error: ") or a close key ("Error: "), a cancel from the row's Cancel,
// the connection's progress and errors in the header.
const nlohmann::json measured_texts = nlohmann::json::array({
    {{"line", "ob-status"}, {"text", "Close error: " + priced_for_other_side}},
    {{"line", "ob-status"}, {"text", "Error: " + priced_for_other_side}},
    {{"line", "ob-status"}, {"text", "Cancel error: " + entered_at_tws}},
    {{"line", "ob-status"}, {"text", "Close error: " + not_a_stock}},
    {{"line", "ob-status"}, {"text", "Error: " + not_a_stock}},
    {{"line", "ob-status"}, {"text", "Close error: " + held_in_other_currency}},
    {{"line", "ob-status"}, {"text", "Error: " + held_in_other_currency}},
    {{"line", "ob-status"}, {"text", "Close error: " + held_in_us_listings}},
    {{"line", "ob-status"}, {"text", "Error: " + held_in_us_listings}},
    {{"line", "ob-status"}, {"text", "Close error: SELL 12500 GOOGL working"}},
    {{"line", "ob-status"}, {"text", "Error: Position for BRK.B has zero quantity"}},
    {{"line", "ob-status"}, {"text", "Close error: Position for BRK.B has zero quantity"}},
    {{"line", "ob-status"}, {"text", "BUY 6250 BRK.B sent, 3125 working, 3125 filled"}},
    {{"line", "ob-status"}, {"text", "Error: " + order_refused}},
    {{"line", "ob-status"}, {"text", "Cancel error: " + cancel_refused}},
    {{"line", "ob-status"}, {"text", "Close error: BUY 12500 GOOGL filled"}},
    {{"line", "ob-status"}, {"text", "Error: SELL 12500 GOOGL working"}},
    {{"line", "ob-status"}, {"text", "Close error: No position found for GOOGL"}},
    {{"line", "ob-status"}, {"text", "Error: No position found for GOOGL"}},
    {{"line", "ob-status"}, {"text", "Close error: Not connected"}},
    {{"line", "ob-status"}, {"text", "Cancel error: Not connected"}},
    {{"line", "ob-status"}, {"text", "Cancel error: No account ID available"}},
    {{"line", "status-text"}, {"text", "Connecting to dxTrade\u2026"}},
    {{"line", "status-text"}, {"text", "Error: No config loaded. Press Escape to configure."}},
    {{"line", "status-text"}, {"text", "Switch failed: Not connected"}},
    {{"line", "status-text"}, {"text", "Refresh error: Not connected"}},
});

TEST_F(PageWindow, OrderCloseAndCancelTextsReadWholeInTheirStatusLines) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_probe_input = measured_texts;
  run(status_texts_page());
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json measured = report("measured");
  ASSERT_EQ(measured.size(), measured_texts.size());
  for (const auto& text : measured) {
    EXPECT_FALSE(text.at("cut").get<bool>()) << text.dump();
    // A longer text takes more lines; the order bar's controls stay where they are, and the
    // bar grows only for a text of more lines than the controls are high.
    EXPECT_FALSE(text.at("controlsMoved").get<bool>()) << text.dump();
    if (text.at("lines").get<int>() <= 3) {
      EXPECT_EQ(text.at("barGrew").get<double>(), 0.0) << text.dump();
    }
  }
  // Texts wider than the line: shown on more lines, not cut.
  const auto lines_of = [&](const std::string& text) {
    for (const auto& shown : measured) {
      if (shown.at("text") == text) return shown.at("lines").get<int>();
    }
    return 0;
  };
  EXPECT_GE(lines_of("Error: Position for BRK.B has zero quantity"), 2);
  EXPECT_GE(lines_of("BUY 6250 BRK.B sent, 3125 working, 3125 filled"), 2);
  EXPECT_GE(lines_of("Error: " + order_refused), 3);
}

}  // namespace
}  // namespace kestrune::page_window
