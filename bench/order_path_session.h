#pragma once
// What both runs of the order-path benchmark set up: the real program trading the demo
// market's GME with an F2 hotkey, and a dxTrade broker in this process that sends orders
// straight to the same platform.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "dxtrade/dxtrade_broker.h"
#include "trading_session.h"

namespace kestrune::bench {

inline constexpr std::string_view order_path = "/api/orders/single";
inline constexpr std::string_view pre_check_path = "/api/prospectiveMetrics/orders/single";
inline constexpr std::string_view traded_symbol = "GME";
// How long a new order of the market works before it fills.
inline constexpr std::chrono::milliseconds fill_delay{300};

// The market of a run: prices move every `tick`, and `earlier_orders` orders are on the
// account from the start.
demo_market::DemoMarketSettings order_path_market(std::chrono::milliseconds tick, std::size_t earlier_orders = 0);

// Writes the configuration with an F2 hotkey that buys one share at the bid plus 5.00,
// starts the program, connects, enters the symbol and leaves the field, so hotkeys act. The
// reason when it did not get that far.
std::expected<void, std::string> start_trading(e2e::TradingSession& session);

// A broker on a warm connection to the session's platform, for the account the program
// trades.
std::expected<dxtrade::DxTradeBroker, std::string> direct_broker(e2e::TradingSession& session);

// Buys one share of the symbol at the market, which fills after the fill delay.
bool place_market_buy(dxtrade::DxTradeBroker& broker);

}  // namespace kestrune::bench
