/*
 * Sends a REST call through the session's agent with the cookies currently in the shared jar. It
 * then logs the reply and merges the reply's Set-Cookie values back into that jar, so later calls
 * carry them.
 */
#include "dxtrade/session.h"

#include "dxtrade/browser_headers.h"
#include "dxtrade/cookie_text.h"

namespace kestrune::dxtrade {

broker::Result<HttpReply> DxTradeSession::request(HttpMethod method, std::string_view url,
                                                  std::string_view body) const {
  // The Cookie header is built from the jar's contents at the moment of sending.
  const std::string cookie =
      cookie_jar->with_cookies([](const CookieMap& cookies) { return auth::cookie_header(cookies); });
  auto response = agent->send(method, url, rest_headers(base_url, csrf_token, tracking_id, cookie), body);
  // A transport failure returns the agent's error as is; no reply is read, so the jar is left
  // unchanged.
  if (!response) return std::unexpected(response.error());
  return read_reply(*cookie_jar, std::move(*response));
}

HttpReply read_reply(CookieJar& jar, ReceivedHttpResponse response) {
  LoggedHttpReply logged = log_http_rx(std::move(response));
  jar.with_cookies([&](CookieMap& cookies) { auth::merge_set_cookies(cookies, logged.headers); });
  return {logged.status, std::move(logged.body)};
}

}  // namespace kestrune::dxtrade
