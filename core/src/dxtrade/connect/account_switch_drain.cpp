/*
 * Switches the account over REST during connect, then reads the push socket for a fixed time and
 * applies each decoded text message to the push state. The socket's read timeout is shortened for
 * the drain so the deadline is checked often, and it is set back to the snapshot timeout
 * afterwards. Short-locate counts are written before and after, to show what the drain brought in.
 */
#include "dxtrade/connect/account_switch_drain.h"

#include <thread>

#include "dxtrade/account_switch.h"
#include "dxtrade/push_connection/apply_ws_message.h"
#include "dxtrade/push_connection/logged_io.h"
#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::connect {
namespace {

using push_connection::PushConnection;

void drain_into_state(PushConnection& push, const DxTradeConnectSettings& settings) {
  // The deadline uses the push settings' clock. A read started just before the deadline can still
  // block for one read timeout, so with the defaults of 2000 ms and 500 ms the drain can run to
  // about 2500 ms.
  const auto deadline = settings.push.now() + settings.switch_drain;
  while (settings.push.now() < deadline) {
    auto message = push_connection::ws_read_logged(push.socket);
    if (!message) {
      // A timeout only means nothing arrived in this short read; the loop goes on until the
      // deadline.
      if (message.error().is_timeout()) continue;
      return;
    }
    if (message->opcode == WsOpcode::Close) return;
    if (message->opcode != WsOpcode::Text) continue;
    // The tracking id of this socket was settled by its snapshot.
    for (auto& decoded : push.frames.read(message->data).messages) {
      push_connection::apply_ws_message(push.state, std::move(decoded));
    }
  }
}

}  // namespace

std::string format_account_switch_line(std::string_view target, const std::optional<std::string>& current,
                                       bool needs_new_ws) {
  return "[connect] Account switch: target=" + text::line_safe(target) + ", current=" + text::debug_text(current) +
         ", needs_new_ws=" + (needs_new_ws ? "true" : "false");
}

std::string short_locate_counts(const state::AppState& state) {
  return std::to_string(state.short_locate_destinations.size()) + " destinations, " +
         std::to_string(state.short_locate_requests.size()) + " requests";
}

// True when there is no current account or when it differs, e.g. current "A" with target "B";
// equal ids keep the socket.
bool needs_new_push_socket(const state::AppState& state, std::string_view target) {
  const auto current = state.current_account_id();
  return !current || *current != target;
}

broker::Result<void> switch_account_and_drain(SwitchSession session, std::string_view target, PushConnection& push,
                                              const DxTradeConnectSettings& settings) {
  log::write_stderr_line("[connect] Pre-drain short locate: " + short_locate_counts(push.state));
  // A refusal is not judged here: the check of the account reached after the drain is.
  if (auto switched =
          auth::switch_account(session.agent, session.base_url, session.csrf_token, target, session.cookies);
      !switched) {
    return std::unexpected(std::move(switched.error()));
  }
  std::this_thread::sleep_for(settings.switch_settle);

  push_connection::set_ws_read_timeout(push.socket, settings.switch_drain_read_timeout);
  drain_into_state(push, settings);
  push_connection::set_ws_read_timeout(push.socket, settings.push.snapshot_read_timeout);
  log::write_stderr_line("[connect] Post-drain short locate: " + short_locate_counts(push.state));
  return {};
}

}  // namespace kestrune::dxtrade::connect
