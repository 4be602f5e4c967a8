/*
 * Splits a WebSocket URL into scheme, host, port and request target, compares two parsed URLs by
 * origin, and resolves a redirect's Location against the URL it came from. parse checks the
 * characters and the scheme, drops the fragment, splits the authority from the target, then splits
 * the host from an optional port. resolve_location builds an absolute string and sends it back
 * through parse, so every resolved URL passes the same checks.
 */
#include "dxtrade/websocket/ws_url.h"

#include <algorithm>
#include <charconv>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade::websocket {
namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of a leading "scheme:", 0 when there is none.
std::size_t scheme_length(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return 0;
  const auto end = std::find_if_not(text.begin(), text.end(), is_scheme_char);
  if (end == text.end() || *end != ':') return 0;
  return static_cast<std::size_t>(end - text.begin());
}

bool is_visible_ascii(std::string_view text) {
  // Space, control characters, DEL and every byte above 0x7E fail this test whether char is signed
  // or unsigned.
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

std::expected<WsUrl, std::string> WsUrl::parse(std::string_view text) {
  if (!is_visible_ascii(text)) return std::unexpected("the URL holds a character that a URL may not hold");
  const std::size_t scheme_end = scheme_length(text);
  // The substr takes at most 3 characters, so a short text such as "ws:" compares unequal instead
  // of reading past its end.
  if (scheme_end == 0 || text.substr(scheme_end, 3) != "://") return std::unexpected("the URL has no scheme");

  WsUrl url;
  url.m_text = std::string(text);
  url.m_scheme = ascii_lower(text.substr(0, scheme_end));

  std::string_view rest = text.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find('#'));
  // With no '/' or '?', authority_end is npos and the target stays empty, which becomes "/" below.
  const std::size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view target = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos)
    return std::unexpected("user information in the URL is not supported");

  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  // An IPv6 literal is bracketed so its own colons are not taken for the port separator;
  // "[::1]:9000" gives host "::1" and port "9000".
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::unexpected("the URL has an unclosed IPv6 address");
    const std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::unexpected("the URL has an invalid authority");
      has_port = true;
      port = after.substr(1);
    }
    host = host.substr(1, close - 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    has_port = true;
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::unexpected("the URL has no host");

  // Only wss gets 443; every other scheme, not just ws, defaults to 80.
  url.m_port = url.uses_tls() ? 443 : 80;
  if (has_port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars must consume the whole port and the value must lie in 1..65535, so "80x", "0" and
    // "70000" are refused; an empty port is refused by the first test.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return std::unexpected("the URL has an invalid port");
    url.m_port = static_cast<std::uint16_t>(value);
  }
  url.m_host = std::string(host);
  url.m_authority = std::string(authority);
  // A query without a path gets a leading slash: "?a=1" becomes "/?a=1". Every target therefore
  // starts with '/'.
  url.m_target = target.empty() ? "/" : target.starts_with('?') ? "/" + std::string(target) : std::string(target);
  return url;
}

bool same_origin(const WsUrl& a, const WsUrl& b) {
  return a.scheme() == b.scheme() && ascii_lower(a.host()) == ascii_lower(b.host()) && a.port() == b.port();
}

std::expected<WsUrl, std::string> resolve_location(const WsUrl& base, std::string_view location) {
  // The base's authority is reused as written, so a path-only Location keeps the base's host and
  // port spelling.
  const std::string origin = base.scheme() + "://" + base.authority();
  std::string absolute;
  if (const std::size_t scheme_end = scheme_length(location); scheme_end > 0) {
    const std::string scheme = ascii_lower(location.substr(0, scheme_end));
    const std::string_view rest = location.substr(scheme_end);
    // Only the scheme is rewritten: http becomes ws and https becomes wss. Any other scheme passes
    // through for parse and is_supported to judge.
    absolute = (scheme == "https" ? "wss" : scheme == "http" ? "ws" : scheme) + std::string(rest);
  } else if (location.starts_with("//")) {
    absolute = base.scheme() + ":" + std::string(location);
  } else if (location.starts_with('/')) {
    absolute = origin + std::string(location);
  } else {
    // The relative forms build on the base's path without its query.
    const std::string_view path = std::string_view(base.target()).substr(0, base.target().find('?'));
    if (location.empty() || location.starts_with('?')) {
      // An empty or query-only Location keeps the whole path: base "/a/b?x" with "?y" gives
      // "/a/b?y".
      absolute = origin + std::string(path) + std::string(location);
    } else {
      // Any other relative Location replaces the last path segment: base "/a/b" with "c" gives
      // "/a/c". The base's target always starts with '/', so rfind finds a slash.
      absolute = origin + std::string(path.substr(0, path.rfind('/') + 1)) + std::string(location);
    }
  }
  // Parsing the result again applies every check; dot segments such as "../" are kept as written.
  return WsUrl::parse(absolute);
}

}  // namespace kestrune::dxtrade::websocket
