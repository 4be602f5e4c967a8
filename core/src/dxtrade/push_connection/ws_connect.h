#pragma once
// Opening the push channel: the WebSocket to the platform's Atmosphere connector, and the
// drain of the first burst of push messages (the snapshot) into a fresh account state.
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/push_connection/push_settings.h"
#include "dxtrade/websocket/ws_socket.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::push_connection {

struct PushConnection {
  // Filled by the snapshot; status "Connected" and connected, even when the snapshot was
  // empty.
  state::AppState state;
  // The Atmosphere tracking id the server assigned; empty when none came.
  std::string tracking_id;
  // Open, with the snapshot read timeout still set; what arrived after the drain waits in it.
  websocket::WsSocket socket;
  // The socket's frames: a message that the last frame read left unfinished.
  push::PushFrameStream frames;
};

// Connects with the session's Cookie header text, then drains in two phases: the first
// until the frame that carries the account list (a newer tracking id replaces the one
// held; a close fails the connect as a stale session, any other read error with the
// client's error), the second for a short while (a tracking id is taken only while none is
// held; a close or read error ends it and the connect still succeeds). Writes the handshake lines and a wire line
// per message read. Errors are of kind WebSocket.
broker::Result<PushConnection> ws_connect(std::string_view base_url, std::string_view cookie_header,
                                          const PushSettings& settings);

}  // namespace kestrune::dxtrade::push_connection
