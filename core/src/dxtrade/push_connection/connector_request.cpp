/*
 * Builds the push connector's WebSocket handshake from the REST base URL. It turns the scheme into
 * ws or wss, appends a fixed connector query, takes the Host from the base URL and sends an empty
 * Sec-WebSocket-Key slot.
 */
#include "dxtrade/push_connection/connector_request.h"

namespace kestrune::dxtrade::push_connection {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The next search starts after the text just inserted, so a replacement that itself contains
  // `from` is not matched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string connector_url(std::string_view base_url) {
  std::string url = replace_all(replace_all(std::string(base_url), "https://", "wss://"), "http://", "ws://");
  url +=
      "/client/connector?X-Atmosphere-tracking-id=0&X-Atmosphere-Framework=2.3.2-javascript"
      "&X-Atmosphere-Transport=websocket&X-Atmosphere-TrackMessageSize=true"
      "&Content-Type=text%2Fx-gwt-rpc%3B+charset%3DUTF-8&X-atmo-protocol=true&sessionState=dx-new&guest-mode=false";
  return url;
}

std::string connector_host(std::string_view base_url) {
  std::string_view rest = base_url;
  if (const std::size_t scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest = rest.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find("://"));
  }
  return std::string(rest.substr(0, rest.find('/')));
}

HeaderList connector_headers(std::string_view base_url, std::string_view cookie_header) {
  return {
      {"Host", connector_host(base_url)}, {"Cookie", std::string(cookie_header)},
      {"Origin", std::string(base_url)},  {"Connection", "Upgrade"},
      {"Upgrade", "websocket"},           {"Sec-WebSocket-Version", "13"},
      {"Sec-WebSocket-Key", ""},
  };
}

}  // namespace kestrune::dxtrade::push_connection
