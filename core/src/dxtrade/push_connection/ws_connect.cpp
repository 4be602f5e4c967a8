#include "dxtrade/push_connection/ws_connect.h"

#include <expected>
#include <utility>
#include <variant>

#include "dxtrade/push_connection/apply_ws_message.h"
#include "dxtrade/push_connection/connector_request.h"
#include "dxtrade/push_connection/logged_io.h"
#include "dxtrade/wire_log/ws_handshake_lines.h"

namespace kestrune::dxtrade::push_connection {
namespace {

using websocket::WsSocket;

enum class DrainPhase { First, Second };
enum class PhaseEnd { AccountsArrived, ClosedEarly, Over };

// One phase of the drain. The deadline is tested before each read only, so a phase may last
// up to one read timeout longer. A read error before the account list is the error: the
// channel is dead before the account is known, and "Connected" over it would be a lie.
std::expected<PhaseEnd, websocket::WsError> drain(DrainPhase phase, PushConnection& connection,
                                                  const PushSettings& settings) {
  const auto deadline =
      settings.now() + (phase == DrainPhase::First ? settings.snapshot_first_phase : settings.snapshot_second_phase);
  while (settings.now() < deadline) {
    auto message = ws_read_logged(connection.socket);
    if (!message) {
      if (message.error().is_timeout()) continue;
      if (phase == DrainPhase::First) return std::unexpected(std::move(message.error()));
      return PhaseEnd::Over;
    }
    if (message->opcode == WsOpcode::Close) return phase == DrainPhase::First ? PhaseEnd::ClosedEarly : PhaseEnd::Over;
    if (message->opcode != WsOpcode::Text) continue;  // pings are answered by the client itself

    push::ParsedFrame frame = connection.frames.read(message->data);
    if (frame.tracking_id && (phase == DrainPhase::First || connection.tracking_id.empty())) {
      connection.tracking_id = std::move(*frame.tracking_id);
    }
    bool accounts = false;
    for (auto& decoded : frame.messages) {
      accounts = accounts || std::holds_alternative<push::message::Accounts>(decoded);
      apply_ws_message(connection.state, std::move(decoded));
    }
    if (accounts && phase == DrainPhase::First) return PhaseEnd::AccountsArrived;
  }
  return PhaseEnd::Over;
}

}  // namespace

broker::Result<PushConnection> ws_connect(std::string_view base_url, std::string_view cookie_header,
                                          const PushSettings& settings) {
  auto request = websocket::WsRequest::build(connector_url(base_url), connector_headers(base_url, cookie_header));
  if (!request)
    return std::unexpected(broker::BrokerError::websocket("Failed to build WS request: " + request.error()));

  // The request line shows the key the client generated, so it is written as the request
  // goes out; redirects repeat the request without another line.
  bool request_logged = false;
  auto opened = WsSocket::connect(*request, settings.client, [&](const std::string& url, const HeaderList& headers) {
    if (request_logged) return;
    request_logged = true;
    log_ws_handshake_tx(url, headers);
  });
  if (!opened) return std::unexpected(broker::BrokerError::from_ws_error(opened.error().text()));
  log_ws_handshake(opened->response.status, opened->response.headers);

  PushConnection connection{state::AppState{}, std::string(), std::move(opened->socket), push::PushFrameStream()};
  set_ws_read_timeout(connection.socket, settings.snapshot_read_timeout);
  const auto first = drain(DrainPhase::First, connection, settings);
  if (!first) return std::unexpected(broker::BrokerError::from_ws_error(first.error().text()));
  switch (*first) {
    case PhaseEnd::ClosedEarly:
      return std::unexpected(
          broker::BrokerError::websocket("server closed connection during handshake (stale session)"));
    case PhaseEnd::AccountsArrived:
      drain(DrainPhase::Second, connection, settings);
      break;
    case PhaseEnd::Over:
      break;
  }

  connection.state.status = "Connected";
  connection.state.connected = true;
  return connection;
}

}  // namespace kestrune::dxtrade::push_connection
