#pragma once
// The "[wire/http-tx]" and "[wire/http-rx]" lines of the dxTrade session.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dxtrade/wire_log/http_header.h"

namespace kestrune::dxtrade {

// Larger reply bodies are not kept: they read as the empty text.
inline constexpr std::size_t http_body_limit = 10 * 1024 * 1024;

// A response as the HTTP client received it.
struct ReceivedHttpResponse {
  std::uint16_t status = 0;
  HeaderList header_lines;    // in received order, names as received
  std::string body;           // at most http_body_limit bytes
  bool body_complete = true;  // false when the body was over the limit or failed to read
  std::string url;            // the URL that answered, after redirects
};

// The body as text: empty when it is incomplete or not valid UTF-8.
std::string reply_body_text(const ReceivedHttpResponse& response);

// What the rx line read from a response: its header list (as the line shows it), status and
// body text.
struct LoggedHttpReply {
  HeaderList headers;
  std::uint16_t status = 0;
  std::string body;
};

// "[wire/http-tx] method=… url=… headers=[…] <no-body>|<payload>".
std::string format_http_tx_line(std::string_view method, std::string_view url, const HeaderList& headers,
                                std::optional<std::string_view> body);
void log_http_tx(std::string_view method, std::string_view url, const HeaderList& headers,
                 std::optional<std::string_view> body);

// "[wire/http-rx] status=… headers=[…] <payload>" for a reply as log_http_rx reads it.
std::string format_http_rx_line(const LoggedHttpReply& reply);
// Reads the response's parts, writes its line and hands the parts back.
LoggedHttpReply log_http_rx(ReceivedHttpResponse response);

}  // namespace kestrune::dxtrade
