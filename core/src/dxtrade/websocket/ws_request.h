#pragma once
// The opening handshake request of a WebSocket: where it goes and the headers it carries,
// in the order they are sent.
#include <expected>
#include <string>
#include <string_view>

#include "dxtrade/websocket/ws_url.h"
#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade::websocket {

struct WsRequest {
  WsUrl url;
  // Sent in this order. A Sec-WebSocket-Key entry marks where the client's own key goes (its
  // value is replaced); the handshake headers the list leaves out (Host, Upgrade,
  // Connection, Sec-WebSocket-Key, Sec-WebSocket-Version) follow it with the client's values.
  HeaderList headers;

  // Fails, before anything is sent, when the URL does not parse or a header name or value
  // holds a character that a header may not hold (a control character in a value). The
  // error is a short English text that never repeats a header's value.
  static std::expected<WsRequest, std::string> build(std::string_view url, HeaderList headers);
};

// The request to send to a redirect's target: the Host header names the target's authority,
// and a Cookie header goes along only when scheme, host and port stay the same.
WsRequest redirected(const WsRequest& request, WsUrl target);

}  // namespace kestrune::dxtrade::websocket
