#pragma once
// The default route of stock orders: read from the snapshot's routes, and written into the
// user's platform settings when they lack one, so that orders from this client are routed
// as the platform's own page would route them.
#include <optional>
#include <string>
#include <string_view>

#include "dxtrade/connect/connect_settings.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"
#include "dxtrade/websocket/ws_socket.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::connect {

// The route under "STOCK" in the account's default routes; none without one.
std::optional<std::string> stock_route_of(const state::AppState& state, std::string_view account_id);

// "DEFAULT_ORDER_ROUTE_{account} STOCK"
std::string stock_route_setting_key(std::string_view account_id);
// {"settings":{key:route}}
std::string user_settings_body(std::string_view key, std::string_view route);
// {"body":{"settings":{key:route}},"type":"SAVE_USER_SETTINGS"}
std::string save_user_settings_message(std::string_view key, std::string_view route);

struct RouteSession {
  websocket::WsSocket& socket;
  HttpAgent& agent;
  std::string_view base_url;
  std::string_view csrf_token;
  const CookieMap& cookies;
};

// The route orders carry: the current account's STOCK route. When there is a target and the
// user settings lack the current account's route, the target's STOCK route (else "SMART") is
// saved as a setting, on the push socket or, when that send fails, by a PUT whose failures
// are only written as warnings; without a route of its own the result is then that route.
std::optional<std::string> settle_default_stock_route(RouteSession session, const state::AppState& state,
                                                      const std::optional<std::string>& target,
                                                      const DxTradeConnectSettings& settings);

}  // namespace kestrune::dxtrade::connect
