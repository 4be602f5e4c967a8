#pragma once
// A WebSocket URL taken apart for connecting: scheme, host, port and request target.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kestrune::dxtrade::websocket {

class WsUrl {
 public:
  // Any "scheme://authority[/path][?query][#fragment]" of visible ASCII characters; the
  // fragment is dropped. Whether the scheme is one the client speaks is decided when
  // connecting (see is_supported). The error is a short English text.
  static std::expected<WsUrl, std::string> parse(std::string_view text);

  // The URL as given.
  const std::string& text() const { return m_text; }
  // Lower case.
  const std::string& scheme() const { return m_scheme; }
  // As written, without the brackets of an IPv6 address.
  const std::string& host() const { return m_host; }
  // Host and port as written in the URL, e.g. "example.com:8443"; the Host header's value.
  const std::string& authority() const { return m_authority; }
  // The port in the URL, else 443 for wss and 80 otherwise.
  std::uint16_t port() const { return m_port; }
  // Path and query; "/" when the URL has neither.
  const std::string& target() const { return m_target; }

  bool is_supported() const { return m_scheme == "ws" || m_scheme == "wss"; }
  bool uses_tls() const { return m_scheme == "wss"; }

 private:
  WsUrl() = default;

  std::string m_text;
  std::string m_scheme;
  std::string m_host;
  std::string m_authority;
  std::uint16_t m_port = 0;
  std::string m_target;
};

// Same scheme, host (without regard to case) and port.
bool same_origin(const WsUrl& a, const WsUrl& b);

// A redirect's Location resolved against the URL that was redirected: absolute, scheme-
// relative, absolute-path, query-only or relative-path forms. http and https locations
// become ws and wss, as a handshake is an HTTP request.
std::expected<WsUrl, std::string> resolve_location(const WsUrl& base, std::string_view location);

}  // namespace kestrune::dxtrade::websocket
