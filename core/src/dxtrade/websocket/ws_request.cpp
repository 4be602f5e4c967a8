/*
 * Checks a handshake request once, before anything is sent, and rewrites it for a redirect. build
 * parses the URL and checks each header against the HTTP token and field-value rules, stopping at
 * the first bad one. redirected copies the headers in order, drops the Cookie when the origin
 * changes and points Host at the new authority.
 */
#include "dxtrade/websocket/ws_request.h"

#include <algorithm>
#include <utility>

namespace kestrune::dxtrade::websocket {
namespace {

// A name must be a nonempty token made of letters, digits and the listed symbols; "X-Id" passes,
// while "X Id" fails on the space.
bool is_token(std::string_view name) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           extra.find(c) != std::string_view::npos;
  });
}

// Bytes 0x80 and above pass, so non-ASCII values are allowed; tab is the only control byte that is
// accepted.
bool is_field_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

}  // namespace

std::expected<WsRequest, std::string> WsRequest::build(std::string_view url, HeaderList headers) {
  auto parsed = WsUrl::parse(url);
  if (!parsed) return std::unexpected("invalid URL: " + parsed.error());
  for (const auto& header : headers) {
    if (!is_token(header.name)) return std::unexpected("invalid header name");
    if (!is_field_value(header.value)) return std::unexpected("invalid value for header " + header.name);
  }
  return WsRequest{std::move(*parsed), std::move(headers)};
}

WsRequest redirected(const WsRequest& request, WsUrl target) {
  const bool keep_cookie = same_origin(request.url, target);
  WsRequest next{std::move(target), {}};
  for (const auto& header : request.headers) {
    if (header_name_is(header.name, "Cookie") && !keep_cookie) continue;
    // Host keeps its position and the caller's spelling of the name; only its value changes.
    if (header_name_is(header.name, "Host")) {
      next.headers.push_back({header.name, next.url.authority()});
    } else {
      next.headers.push_back(header);
    }
  }
  return next;
}

}  // namespace kestrune::dxtrade::websocket
