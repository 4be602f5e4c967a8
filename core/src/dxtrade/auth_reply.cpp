/*
 * Turns a reply of the login sequence into either an error or a logged reply whose cookies are
 * already merged.
 */
#include "dxtrade/auth_reply.h"

#include "dxtrade/http_reply.h"

namespace kestrune::dxtrade::auth {

broker::BrokerError http_error(const ReceivedHttpResponse& response) {
  return broker::BrokerError::http("HTTP " + std::to_string(response.status) + " from " + response.url + ": " +
                                   reply_body_text(response));
}

broker::Result<LoggedHttpReply> accept_reply(broker::Result<ReceivedHttpResponse> response, CookieMap& cookies) {
  if (!response) return std::unexpected(response.error());
  if (is_error_status(response->status)) return std::unexpected(http_error(*response));
  // The logged reply carries the headers that the cookie merge reads.
  LoggedHttpReply logged = log_http_rx(std::move(*response));
  merge_set_cookies(cookies, logged.headers);
  return logged;
}

}  // namespace kestrune::dxtrade::auth
