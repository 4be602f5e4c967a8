#pragma once
// Everything a dxTrade connect establishes before it hands the connection over: a logged-in
// session on the configured account, its push socket with the snapshot read into a state,
// the default stock route and the account that orders go to.
#include <optional>
#include <string>

#include "broker/error.h"
#include "config/config.h"
#include "config/credential_backend.h"
#include "dxtrade/connect/connect_settings.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/session.h"
#include "dxtrade/websocket/ws_socket.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::connect {

struct EstablishedSession {
  state::AppState state;
  // The push socket in use at the end; messages after the drains wait in it.
  websocket::WsSocket socket;
  // Its frames, with a message that the drains left unfinished.
  push::PushFrameStream frames;
  // The base URL without trailing "/", the CSRF token, the tracking id of `socket`, the
  // agent and the cookies.
  DxTradeSession session;
  std::optional<std::string> stock_route;
  // The configured account, else the current account of `state`.
  std::optional<std::string> account_id;
};

// Logs in with the credential store's login (never one in the settings), opens the push
// socket and reads its snapshot, switches to the configured account (or confirms the
// current one) and follows the switch with a new push socket when the account changes,
// checks that the session is on the configured account, applies the live-account guard and
// saves a default stock route when the user settings lack one. The first failing step's
// error is returned; everything built until then is dropped, the push socket included.
broker::Result<EstablishedSession> establish_session(const config::Config& config,
                                                     config::CredentialBackend& credentials,
                                                     const DxTradeConnectSettings& settings);

// The configured base URL without any trailing "/".
std::string trim_base_url(std::string_view configured);

}  // namespace kestrune::dxtrade::connect
