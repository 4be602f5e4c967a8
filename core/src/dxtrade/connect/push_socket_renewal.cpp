/*
 * Replaces a push connection after an account switch. It saves the old state's short-locate lists,
 * closes the old socket and connects a new one. It then puts the saved lists into the new state
 * wherever the new snapshot left that list empty.
 */
#include "dxtrade/connect/push_socket_renewal.h"

#include "dxtrade/connect/account_switch_drain.h"
#include "dxtrade/wire_log/ws_message_lines.h"
#include "log/stderr_line.h"

namespace kestrune::dxtrade::connect {

void carry_over_short_locates(state::AppState& state, ShortLocateLists saved) {
  // Each list is checked on its own, so a snapshot that brought destinations but no requests keeps
  // its destinations and gets the saved requests.
  if (state.short_locate_destinations.empty()) state.short_locate_destinations = std::move(saved.destinations);
  if (state.short_locate_requests.empty()) state.short_locate_requests = std::move(saved.requests);
}

broker::Result<push_connection::PushConnection> renew_push_socket(push_connection::PushConnection old,
                                                                  std::string_view base_url,
                                                                  std::string_view cookie_header,
                                                                  const push_connection::PushSettings& settings) {
  // The lists are moved out before the old connection is dropped at the end of this function.
  ShortLocateLists saved{std::move(old.state.short_locate_destinations), std::move(old.state.short_locate_requests)};
  log::write_stderr_line("[connect] Saved " + std::to_string(saved.destinations.size()) + " destinations and " +
                         std::to_string(saved.requests.size()) + " locates before new WS");
  log_ws_close_tx("account_switch");
  old.socket.close();

  auto renewed = push_connection::ws_connect(base_url, cookie_header, settings);
  // On failure the saved lists are dropped together with the old connection, whose socket is
  // already closed.
  if (!renewed) return renewed;
  log::write_stderr_line("[connect] New WS handshake: " + short_locate_counts(renewed->state));
  carry_over_short_locates(renewed->state, std::move(saved));
  return renewed;
}

}  // namespace kestrune::dxtrade::connect
