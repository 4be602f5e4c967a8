/*
 * Builds a connected dxTrade session one step at a time. It creates an HTTP agent, loads the
 * stored login, fetches a CSRF token and logs in, with both calls filling one cookie map, and then
 * opens a push connection with those cookies. When an account is configured, or the push snapshot
 * reports one, the session switches to it, and the push socket is replaced if it is not already on
 * that account. The result is checked against the configured account and the live-account guard, a
 * default stock route is settled, and everything moves into the returned result; the first failing
 * step's error ends the whole run.
 */
#include "dxtrade/connect/dxtrade_session_setup.h"

#include "config/credentials.h"
#include "dxtrade/connect/account_checks.h"
#include "dxtrade/connect/account_switch_drain.h"
#include "dxtrade/connect/default_stock_route.h"
#include "dxtrade/connect/push_socket_renewal.h"
#include "dxtrade/cookie_text.h"
#include "dxtrade/login.h"
#include "dxtrade/push_connection/ws_connect.h"
#include "dxtrade/start_page.h"
#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::connect {
namespace {

using push_connection::PushConnection;

// Moves the session to `target`, replacing the push socket when the account changes.
broker::Result<void> move_to_account(SwitchSession session, const std::string& target, PushConnection& push,
                                     const DxTradeConnectSettings& settings) {
  // This is decided from the push state as it is before the switch and drain run, and the log line
  // also reads the account from that earlier state.
  const bool needs_new_ws = needs_new_push_socket(push.state, target);
  log::write_stderr_line(format_account_switch_line(target, push.state.current_account_id(), needs_new_ws));
  // The switch runs on the current socket first; a new socket is opened only after it succeeds,
  // with a cookie header built at that point from `session.cookies`.
  if (auto switched = switch_account_and_drain(session, target, push, settings); !switched) return switched;
  if (needs_new_ws) {
    auto renewed =
        renew_push_socket(std::move(push), session.base_url, auth::cookie_header(session.cookies), settings.push);
    if (!renewed) return std::unexpected(renewed.error());
    push = std::move(*renewed);
  }
  log::write_stderr_line("[connect] Final short locate: " + short_locate_counts(push.state));
  return {};
}

}  // namespace

std::string trim_base_url(std::string_view configured) {
  while (configured.ends_with('/')) configured.remove_suffix(1);
  return std::string(configured);
}

broker::Result<EstablishedSession> establish_session(const config::Config& config,
                                                     config::CredentialBackend& credentials,
                                                     const DxTradeConnectSettings& settings) {
  auto agent = HttpAgent::create(settings.http);
  if (!agent) return std::unexpected(agent.error());
  const std::string base_url = trim_base_url(config.broker.base_url);

  auto login = config::load_credentials(credentials);
  if (!login) return std::unexpected(login.error());

  CookieMap cookies;
  // The token fetch and the login take the same map, so cookies set by the first call are in the
  // map when the login runs.
  auto csrf_token = auth::fetch_csrf_token(**agent, base_url, cookies);
  if (!csrf_token) return std::unexpected(csrf_token.error());
  if (auto logged_in = auth::login(**agent, base_url, login->username, login->password, cookies); !logged_in) {
    return std::unexpected(logged_in.error());
  }

  // The socket is opened only after the login, so its cookie header carries whatever the login
  // set.
  auto push = push_connection::ws_connect(base_url, auth::cookie_header(cookies), settings.push);
  if (!push) return std::unexpected(push.error());

  const std::optional<std::string>& configured = config.account.id;
  // The target is the configured account, or else the snapshot's current account; with neither, no
  // switch happens and `target` stays empty.
  const std::optional<std::string> target = configured ? configured : push->state.current_account_id();
  if (target) {
    const SwitchSession session{**agent, base_url, *csrf_token, cookies};
    if (auto moved = move_to_account(session, *target, *push, settings); !moved) return std::unexpected(moved.error());
  }
  // Only a configured account is checked here; an account taken from the snapshot is switched to
  // but not checked again.
  if (configured) {
    if (auto on_account = check_switched_to(push->state, *configured); !on_account) {
      return std::unexpected(on_account.error());
    }
  }
  if (auto guarded = check_live_account_guard(push->state, config.account.allow_live); !guarded) {
    return std::unexpected(guarded.error());
  }

  std::optional<std::string> stock_route = settle_default_stock_route(
      RouteSession{push->socket, **agent, base_url, *csrf_token, cookies}, push->state, target, settings);

  log::write_debug_line("[connect] Final cookie keys: " + text::debug_text(cookie_names(cookies)));
  log::write_debug_line("[ws/diag] persisted session saved");

  // This is read again after any switch and renewal, so without a configured account it gives the
  // account of the final socket's state.
  std::optional<std::string> account_id = configured ? configured : push->state.current_account_id();
  // The token, agent and cookies are moved only here, after their last use above; the map becomes
  // a shared `CookieJar`.
  DxTradeSession session{base_url, std::move(*csrf_token), std::move(push->tracking_id), std::move(*agent),
                         std::make_shared<CookieJar>(std::move(cookies))};
  return EstablishedSession{std::move(push->state), std::move(push->socket), std::move(push->frames),
                            std::move(session),     std::move(stock_route),  std::move(account_id)};
}

}  // namespace kestrune::dxtrade::connect
