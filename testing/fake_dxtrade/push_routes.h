#pragma once
// The platform's push connector: the query a client must send, the session it must hold,
// and the scripts a connection plays: the snapshot a real platform sends first, then live
// traffic.
#include <string_view>

#include "fake_dxtrade/fake_http.h"
#include "fake_dxtrade/push_script.h"

namespace kestrune::fake_dxtrade {

class FakeDxTrade;

inline constexpr std::string_view connector_path = "/client/connector";
inline constexpr std::string_view connector_query =
    "X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript&X-Atmosphere-Transport=websocket"
    "&X-Atmosphere-TrackMessageSize=true&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true"
    "&sessionState=dx-new&guest-mode=false";
// The Atmosphere tracking id of the standard snapshot.
inline constexpr std::string_view push_tracking_id = "5b0e4f43-99a3-4bc5-8fb4-1e6f1c6f0f4d";

// The query as above, or nothing.
bool is_connector_query(const FakeRequest& request);
// A Cookie header holding the session cookie of the login or of an account switch.
bool has_session_cookie(const FakeRequest& request);

// The Atmosphere handshake frame "<id>|60000|X|" with its length prefix.
std::string atmosphere_handshake(std::string_view tracking_id = push_tracking_id);

// The handshake frame, then instruments, the accounts with the first account's metrics,
// its positions and orders, user settings, default routes and short-locate destinations
// and orders; every envelope carries an extra key a client must skip. Account 10001 is a
// paper account and current; 20002 is live.
FakePushScript standard_snapshot();
// Two quotes, a trade, an Atmosphere heartbeat, a frame batching two quotes, and a ping.
FakePushScript standard_live_traffic();
// What a connection without a session gets: a close frame straight after the upgrade.
FakePushScript stale_session();

// GET /client/connector: 400 for another query; otherwise the upgrade (see
// FakeDxTrade::connector).
void add_push_routes(FakeDxTrade& fake);

}  // namespace kestrune::fake_dxtrade
