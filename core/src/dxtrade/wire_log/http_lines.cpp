/*
 * Formats and writes the HTTP request and response lines of the wire log. A request body goes
 * through password masking and a response body through CSRF masking before wire_payload_text
 * renders it. log_http_rx hands back the header list and body text it logged.
 */
#include "dxtrade/wire_log/http_lines.h"

#include "dxtrade/wire_log/header_text.h"
#include "dxtrade/wire_log/masking.h"
#include "dxtrade/wire_log/payload_text.h"
#include "log/stderr_line.h"
#include "text/utf8.h"

namespace kestrune::dxtrade {

namespace {

bool body_is_text(const ReceivedHttpResponse& response) {
  // A body counts as text only if it was read in full, fits the limit and is valid UTF-8; anything
  // else becomes the empty string.
  return response.body_complete && response.body.size() <= http_body_limit && text::is_valid_utf8(response.body);
}

}  // namespace

std::string reply_body_text(const ReceivedHttpResponse& response) {
  return body_is_text(response) ? response.body : std::string();
}

std::string format_http_tx_line(std::string_view method, std::string_view url, const HeaderList& headers,
                                std::optional<std::string_view> body) {
  std::string line = "[wire/http-tx] method=";
  line += method;
  line += " url=";
  line += url;
  line += " headers=[";
  append_header_list(line, headers);
  line += "] ";
  // A missing body prints <no-body>, which differs from an empty body: an empty body still goes
  // through wire_payload_text.
  line += body ? wire_payload_text(mask_password_members(*body)) : "<no-body>";
  return line;
}

void log_http_tx(std::string_view method, std::string_view url, const HeaderList& headers,
                 std::optional<std::string_view> body) {
  log::write_debug_line(format_http_tx_line(method, url, headers, body));
}

std::string format_http_rx_line(const LoggedHttpReply& reply) {
  std::string line = "[wire/http-rx] status=";
  line += std::to_string(reply.status);
  line += " headers=[";
  append_header_list(line, reply.headers);
  line += "] ";
  // Masking applies only to the rendered line; reply.body keeps the token.
  line += wire_payload_text(mask_csrf_token(reply.body));
  return line;
}

LoggedHttpReply log_http_rx(ReceivedHttpResponse response) {
  LoggedHttpReply reply{http_rx_header_list(response.header_lines), response.status,
                        body_is_text(response) ? std::move(response.body) : std::string()};
  log::write_debug_line(format_http_rx_line(reply));
  return reply;
}

}  // namespace kestrune::dxtrade
