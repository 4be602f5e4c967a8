// Long status texts in the program's real window, in its own fonts, at every width the window
// allows, measured once the page has settled: the program's own texts read whole (a refused
// TWS connect at a gateway with a 64-character host name, the live-account guard beside an
// account description of 64 characters), a server's reason (up to a whole HTML error page, as
// a refused close, account switch and short-locate answer show it) is cut to the room its
// line has and scrolls within it, the whole kept there and read to its end with the wheel,
// with no tooltip; no text lies over a control or takes its click, a click made as the
// pointer arrives on a control from a cut text reaches it, and the tables, their buttons and
// the offer's Accept and Decline stay where they were to the pixel and in view, so a second
// click lands where the first one did; an offer the smallest window scrolls into view puts
// neither button under the resting pointer. The footer stays one row whatever its stamp says.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "broker/error.h"
#include "broker/event.h"
#include "dxtrade/push/utc_text.h"
#include "ibkr/ibkr_connect.h"
#include "page_sample_state.h"
#include "page_window_fixture.h"
#include "probed_page.h"
#include "text/debug_text.h"
#include "tws/notice_text.h"
#include "tws/socket.h"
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
const std::string live_account_refusal = broker::BrokerError::live_account_guard("U1234567", false).text();

// A host name of 64 characters, as a trader may configure the gateway's address.
const std::string gateway_host = "gw07.trading-floor-3.eu-central-1.internal.brokerage-example.com";

// Why TWS refused each connect, as its client reports it: the session closed, closed after
// notice 326 (client id in use), reset, refused.
std::deque<std::string> tws_refusals() {
  const std::string closed = "failed to fill whole buffer (TWS closed the connection";
  const tws::ErrorNotice in_use{
      .code = 326, .message = "Unable to connect as the client id is already in use. Retry with a unique client id."};
  return {closed + ")", closed + " after " + tws::notice_text(in_use) + ")", tws::os_error_text(ECONNRESET),
          tws::os_error_text(ECONNREFUSED)};
}

// The first account of the sample, described in 64 characters.
model::Account long_described_account() {
  model::Account account = app::samples::page_sample_state().accounts.front();
  account.account_code = "ACCT-123456789";
  account.trade_asset_types = std::vector<std::string>{"STOCK", "ETF", "OPTION", "FUTURE", "FOREX", "CFD"};
  return account;
}

// A proxy's maintenance page, answered with HTTP 503 in place of the broker's reply.
std::string maintenance_page() {
  std::ifstream in(KESTRUNE_PAGE_FIXTURES "/maintenance_page_503.html", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample offer, lapsing ten minutes from now.
model::ShortLocateRequest lasting_offer() {
  model::ShortLocateRequest offer = app::samples::page_sample_locate();
  const auto lapses = std::chrono::system_clock::now() + 10min;
  offer.quote->expires_at = dxtrade::push::format_utc_millis(
      std::chrono::duration_cast<std::chrono::milliseconds>(lapses.time_since_epoch()).count());
  return offer;
}

TEST_F(PageWindow, LongStatusTextsReadWholeAndTheTablesStayUnderThePointer) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  m_picture_path = KESTRUNE_ARTEFACT_DIR "/page_status_over_page.png";
  // A close, an account switch and the offer's answers refused with a proxy's maintenance
  // page; the second account is live, so the switch reaches the broker.
  const std::string page = maintenance_page();
  ASSERT_EQ(page.size(), 799u);
  m_config.account.allow_live = true;
  m_broker->script().place_order.always(std::unexpected(broker::BrokerError::http("Order rejected: HTTP 503 " + page)));
  m_broker->script().switch_account.always(
      std::unexpected(broker::BrokerError::http("switch_account HTTP 503 " + text::line_safe(page))));
  m_broker->script().accept_short_locate.always(
      std::unexpected(broker::BrokerError::http("Short locate accept rejected: " + page)));
  m_broker->script().decline_short_locate.always(
      std::unexpected(broker::BrokerError::http("Short locate decline rejected: " + page)));
  // The first connects go to TWS through the IBKR connect, at a gateway with a long host name
  // and the largest client id, and TWS refuses each; the next one connects.
  m_config.broker.gateway_address = gateway_host + ":4002";
  m_config.broker.client_id = std::numeric_limits<std::int32_t>::max();
  std::deque<std::string> refusals = tws_refusals();
  const std::size_t refused_connects = refusals.size();
  m_connect = [this, &refusals](const config::Config& config) -> broker::Result<state::ConnectResult> {
    if (refusals.empty()) return connect_fake();
    ibkr::IbkrConnectSettings settings;
    settings.connector = [reason = refusals.front()](std::string_view, std::int32_t) {
      return tws::TwsResult<std::shared_ptr<ibkr::TwsApi>>(std::unexpected(tws::TwsError{reason}));
    };
    refusals.pop_front();
    return ibkr::ibkr_connect(config, settings);
  };
  const model::Account described = long_described_account();

  nlohmann::json texts = {
      {{"refused", "close"}, {"own", false}},
      {{"refused", "switch"}, {"own", false}},
      {{"line", "ob-status"}, {"text", long_refusal}, {"own", false}},
      {{"line", "status-text"}, {"text", "Switch failed: " + live_account_refusal}, {"own", true}},
      {{"line", "status-text"}, {"text", "Error: Connection failed: " + live_account_refusal}, {"own", true}},
      {{"line", "status-text"},
       {"text", "Error: Connection failed: " + live_account_refusal},
       {"look", "disconnected"},
       {"own", true}},
      // The short-locate answers' refusals that the program words itself.
      {{"line", "loc-status"},
       {"text", "Decline error: " + broker::BrokerError::http("Short locate decline failed: HTTP 503").text()},
       {"look", "pane"},
       {"own", true}},
      {{"line", "loc-status"},
       {"text", "Accept error: " + broker::BrokerError::http("Short locate not supported").text()},
       {"look", "pane"},
       {"own", true}},
  };
  for (std::size_t connect = 0; connect < refused_connects; ++connect) {
    texts.push_back({{"refused", "connect"}, {"own", true}});
  }
  m_probe_input = {
      {"widths", widths},
      {"description", "ACCT-123456789 \u00b7 Paper \u00b7 STOCK/ETF/OPTION/FUTURE/FOREX/CFD \u00b7 USD"},
      {"texts", texts},
      // A native tooltip shows after half a second of rest.
      {"hoverMs", 1500},
      // The close's refusal over the tables' Close and Cancel, the switch's over SEND.
      {"arrivals",
       {{{"text", 0}, {"target", "#positions-body button.btn-close"}},
        {{"text", 0}, {"target", "#orders-body button.btn-cancel"}},
        {{"text", 1}, {"target", "#ob-send"}}}},
      {"offer", {{"accept", "Accept error: "}, {"decline", "Decline error: "}}},
      {"shortestHeight", 500},
  };
  // Positions, working orders and a short-locate offer, so both tables have a button and the
  // pane its Accept and Decline to stay under the pointer; the account described at length.
  // The event stream stays open while the window is.
  std::jthread reports([this, described](std::stop_token stop) {
    auto events = events_once_connected(stop);
    if (!events) return;
    const auto accounts = app::samples::page_sample_state().accounts;
    events->send(broker::event::Accounts{described, {described, accounts.back()}});
    events->send(broker::event::Orders{"D1001", {working_limit_order("W1", 15, 0), working_limit_order("W2", 15, 0)}});
    events->send(broker::event::Positions{"D1001", app::samples::page_sample_state().positions});
    events->send(broker::event::ShortLocateUpdate{lasting_offer()});
    while (!stop.stop_requested()) std::this_thread::sleep_for(20ms);
  });
  run(status_over_page_page());
  reports.request_stop();
  ASSERT_FALSE(m_timed_out) << "the probe never finished; it reported " << report("probe failed");
  ASSERT_TRUE(report("probe failed").is_null()) << report("probe failed");

  const nlohmann::json shown = report("shown");
  // The connected texts with the pane closed and open, the pane's with it open, the refused
  // connects and the guard disconnected.
  const std::size_t pane_texts = 2;
  const std::size_t disconnected_texts = refused_connects + 1;
  const std::size_t connected_texts = texts.size() - pane_texts - disconnected_texts;
  ASSERT_EQ(shown.size(), widths.size() * (2 * connected_texts + pane_texts + disconnected_texts));
  std::size_t refused_connects_seen = 0;
  std::size_t pages_seen = 0;
  for (const auto& text : shown) {
    const std::string what = text.at("width").dump() + " px, pane " + text.at("paneOpen").dump() + ": " +
                             text.at("text").get<std::string>().substr(0, 90);
    EXPECT_TRUE(text.at("kept").get<bool>()) << what;
    EXPECT_FALSE(text.at("tooltip").get<bool>()) << what;
    EXPECT_EQ(text.at("over"), nlohmann::json::array()) << what;
    EXPECT_EQ(text.at("lostClicks"), nlohmann::json::array()) << what;
    EXPECT_FALSE(text.at("moved").get<bool>()) << what;
    if (text.at("paneOpen").get<bool>()) {
      EXPECT_TRUE(text.at("offerInView").get<bool>()) << what;
    }
    if (text.at("own").get<bool>()) {
      // The program's own texts read whole, on more lines than one.
      EXPECT_TRUE(text.at("whole").get<bool>()) << what;
      EXPECT_GE(text.at("lines").get<int>(), 2) << what;
    } else {
      // A server's reason that its line cuts scrolls within it; the whole maintenance page is
      // always cut.
      EXPECT_NE(text.at("whole").get<bool>(), text.at("scrolls").get<bool>()) << what;
      if (text.at("text").get<std::string>().find("request id 5f3c9a7e") != std::string::npos) {
        EXPECT_TRUE(text.at("scrolls").get<bool>()) << what;
        ++pages_seen;
      }
    }
    if (text.at("text").get<std::string>().find(gateway_host + ":4002") != std::string::npos) ++refused_connects_seen;
  }
  EXPECT_EQ(refused_connects_seen, widths.size() * refused_connects);
  EXPECT_EQ(pages_seen, 2 * widths.size() * 2);

  // The offer's answers refused with the page: cut in the pane's status, which scrolls
  // through it, with Accept and Decline where they were and in view.
  const nlohmann::json offers = report("offers");
  ASSERT_EQ(offers.size(), 2 * widths.size());
  for (const auto& offer : offers) {
    const std::string what = offer.at("width").dump() + " px, " + offer.at("button").get<std::string>();
    EXPECT_NE(offer.at("text").get<std::string>().find("request id 5f3c9a7e"), std::string::npos) << what;
    EXPECT_TRUE(offer.at("kept").get<bool>()) << what;
    EXPECT_FALSE(offer.at("tooltip").get<bool>()) << what;
    EXPECT_TRUE(offer.at("scrolls").get<bool>()) << what;
    EXPECT_EQ(offer.at("over"), nlohmann::json::array()) << what;
    EXPECT_EQ(offer.at("lostClicks"), nlohmann::json::array()) << what;
    EXPECT_FALSE(offer.at("moved").get<bool>()) << what;
    EXPECT_TRUE(offer.at("inViewBefore").get<bool>()) << what;
    EXPECT_TRUE(offer.at("offerInView").get<bool>()) << what;
  }
  // In the smallest window the pane scrolls to an offer that shows while the pointer rests on
  // Request Locate or where the offer's Accept would land, and puts neither button under it.
  const nlohmann::json at_pointer = report("offersAtPointer");
  ASSERT_EQ(at_pointer.size(), 2U);
  for (const auto& offer : at_pointer) {
    EXPECT_TRUE(offer.at("inView").get<bool>()) << offer;
    EXPECT_GT(offer.at("scrolled").get<double>(), 0) << offer;
    EXPECT_NE(offer.at("under"), "lq-accept") << offer;
    EXPECT_NE(offer.at("under"), "lq-decline") << offer;
  }

  // A click made as the pointer arrives on a control from a cut text reaches the control.
  const nlohmann::json arrivals = report("arrivals");
  ASSERT_EQ(arrivals.size(), 3 * widths.size());
  for (const auto& arrival : arrivals) EXPECT_EQ(arrival.at("reached"), arrival.at("expected")) << arrival.dump();

  // The wheel reads each cut text to its end and moves nothing else, also turned on past it.
  const nlohmann::json wheeled = report("wheeled");
  // The three servers' reasons shown connected and the offer's two answers.
  ASSERT_EQ(wheeled.size(), 5u);
  for (const auto& line : wheeled) {
    EXPECT_TRUE(line.at("reachedEnd").get<bool>()) << line.dump();
    EXPECT_TRUE(line.at("atEnd").get<bool>()) << line.dump();
    EXPECT_FALSE(line.at("moved").get<bool>()) << line.dump();
  }

  // The footer as high with the longest stamp as with none, the tables where they were.
  const nlohmann::json footers = report("footers");
  ASSERT_EQ(footers.size(), widths.size());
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
