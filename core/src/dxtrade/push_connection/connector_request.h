#pragma once
// The push connector's handshake request, built from the platform's base URL (without a
// trailing "/") and the session's Cookie header text.
#include <string>
#include <string_view>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade::push_connection {

// "https://" becomes "wss://" and "http://" becomes "ws://", then the connector's path and
// its fixed Atmosphere query follow.
std::string connector_url(std::string_view base_url);

// The base URL's host and port: the text after the first "://" (up to a second one), or the
// whole URL without one, cut before the first "/".
std::string connector_host(std::string_view base_url);

// Host, Cookie, Origin (the base URL), Connection, Upgrade, Sec-WebSocket-Version and the
// place of Sec-WebSocket-Key, which the client fills with its own key.
HeaderList connector_headers(std::string_view base_url, std::string_view cookie_header);

}  // namespace kestrune::dxtrade::push_connection
