#include "order_path_session.h"

#include <memory>

namespace kestrune::bench {
namespace {

constexpr std::string_view hotkey_config = R"([[hotkeys]]
key = "F2"
action = "limit_buy"
quantity = 1.0
price_offset = 5.0
)";

}  // namespace

demo_market::DemoMarketSettings order_path_market(std::chrono::milliseconds tick, std::size_t earlier_orders) {
  return {.tick_interval = tick, .fill_delay = fill_delay, .earlier_orders = earlier_orders};
}

std::expected<void, std::string> start_trading(e2e::TradingSession& session) {
  session.write_config(session.config_with_login(hotkey_config));
  if (!session.start_program() || !session.wait_until_page_listens() || !session.connect() ||
      !session.enter_symbol("b", std::string(traded_symbol))) {
    return std::unexpected("the program did not get ready:\n" + session.failure());
  }
  // Out of the symbol field: hotkeys act only outside form fields; the window keeps the
  // focus from here on.
  session.window().press("Tab");
  return {};
}

std::expected<dxtrade::DxTradeBroker, std::string> direct_broker(e2e::TradingSession& session) {
  dxtrade::HttpAgentSettings settings;
  settings.ca_file = session.ca_file();
  auto agent = dxtrade::HttpAgent::create(std::move(settings));
  if (!agent) return std::unexpected(agent.error().text());
  dxtrade::DxTradeSession dxtrade_session{
      session.fake().base_url(), "tok", "track", std::move(*agent),
      std::make_shared<dxtrade::CookieJar>(dxtrade::CookieMap{{"JSESSIONID", "s1"}})};
  dxtrade::DxTradeBroker broker(std::move(dxtrade_session), std::nullopt,
                                std::make_shared<dxtrade::AccountIdSlot>("ACC-1"));
  // The first order opens the connection; the figures are of a warm one, as the program's.
  if (!place_market_buy(broker)) return std::unexpected(std::string("the first direct order failed"));
  return broker;
}

bool place_market_buy(dxtrade::DxTradeBroker& broker) {
  return broker
      .place_order(std::string(traded_symbol), "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt,
                   std::nullopt)
      .has_value();
}

}  // namespace kestrune::bench
