/*
 * Decides the stock route that orders carry, and saves a route for the target account when the
 * user settings lack one. settle_default_stock_route reads routes from the snapshot state and
 * builds the setting key and JSON with the helpers here. It sends them as a SAVE_USER_SETTINGS
 * message on the push socket. Only when that send fails does put_user_settings send the same
 * settings over REST.
 */
#include "dxtrade/connect/default_stock_route.h"

#include <thread>

#include "dxtrade/cookie_text.h"
#include "dxtrade/http_reply.h"
#include "dxtrade/push_connection/logged_io.h"
#include "log/stderr_line.h"
#include "text/debug_text.h"
#include "text/json_writer.h"

namespace kestrune::dxtrade::connect {
namespace {

constexpr std::string_view fallback_route = "SMART";

void write_settings_object(text::JsonWriter& out, std::string_view key, std::string_view route) {
  out.begin_object().key("settings").begin_object().data_key(key).string(route).end_object().end_object();
}

// The settings endpoint takes only these three headers; its reply's cookies are not kept.
void put_user_settings(const RouteSession& session, std::string_view body) {
  const HeaderList headers{{"Content-Type", "application/json; charset=UTF-8"},
                           {"X-CSRF-Token", std::string(session.csrf_token)},
                           {"Cookie", auth::cookie_header(session.cookies)}};
  auto response =
      session.agent.send(HttpMethod::Put, std::string(session.base_url) + "/api/users/settings", headers, body);
  if (!response) {
    log::write_stderr_line("[connect] WARNING: Could not set default stock route via REST: " +
                           text::line_safe(response.error().detail()));
    return;
  }
  const LoggedHttpReply reply = log_http_rx(std::move(*response));
  if (is_error_status(reply.status)) {
    log::write_stderr_line("[connect] WARNING: userSettings REST " + std::to_string(reply.status) + " " +
                           text::line_safe(reply.body));
  }
}

}  // namespace

// Two lookups: first the account's routes by id, then their "STOCK" entry. A missing account or a
// missing entry gives none.
std::optional<std::string> stock_route_of(const state::AppState& state, std::string_view account_id) {
  const auto routes = state.default_routes.find(std::string(account_id));
  if (routes == state.default_routes.end()) return std::nullopt;
  const auto stock = routes->second.find("STOCK");
  if (stock == routes->second.end()) return std::nullopt;
  return stock->second;
}

// E.g. account 123 gives "DEFAULT_ORDER_ROUTE_123 STOCK", with a space before STOCK.
std::string stock_route_setting_key(std::string_view account_id) {
  return "DEFAULT_ORDER_ROUTE_" + std::string(account_id) + " STOCK";
}

std::string user_settings_body(std::string_view key, std::string_view route) {
  std::string body;
  text::JsonWriter out(body);
  write_settings_object(out, key, route);
  return body;
}

std::string save_user_settings_message(std::string_view key, std::string_view route) {
  std::string message;
  text::JsonWriter out(message);
  out.begin_object().key("body");
  write_settings_object(out, key, route);
  out.key("type").string("SAVE_USER_SETTINGS").end_object();
  return message;
}

std::optional<std::string> settle_default_stock_route(RouteSession session, const state::AppState& state,
                                                      const std::optional<std::string>& target,
                                                      const DxTradeConnectSettings& settings) {
  const auto current = state.current_account_id();
  // The current account's route, when the state has one, takes precedence in the result.
  std::optional<std::string> route = current ? stock_route_of(state, *current) : std::nullopt;
  // Nothing is saved without a target, or when the state reports that the user already has a stock
  // route; the result is then the current account's route or none.
  if (!target || state.user_has_stock_route()) return route;

  // A target with no STOCK route of its own gets "SMART".
  const std::string written = stock_route_of(state, *target).value_or(std::string(fallback_route));
  const std::string key = stock_route_setting_key(*target);
  auto sent = push_connection::ws_send_logged(session.socket,
                                              websocket::SocketMessage::text(save_user_settings_message(key, written)));
  // Waits route_settle after a successful send; a failed send falls back to the PUT and does not
  // wait.
  if (sent) {
    std::this_thread::sleep_for(settings.route_settle);
  } else {
    put_user_settings(session, user_settings_body(key, written));
  }
  // A current route wins. Otherwise the result is the saved route, even when the PUT fallback
  // failed; e.g. no current route and a target without one give "SMART".
  return route ? route : written;
}

}  // namespace kestrune::dxtrade::connect
