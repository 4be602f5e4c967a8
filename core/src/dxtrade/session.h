#pragma once
// The logged-in dxTrade session that every REST call of a connection goes through.
#include <memory>
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"
#include "dxtrade/http_method.h"
#include "dxtrade/http_reply.h"

namespace kestrune::dxtrade {

struct DxTradeSession {
  std::string base_url;     // without a trailing "/"
  std::string csrf_token;   // may be empty
  std::string tracking_id;  // may be empty
  std::shared_ptr<HttpAgent> agent;
  std::shared_ptr<CookieJar> cookie_jar;

  // Sends one REST call with the 16 browser headers and the jar's cookies, and merges the
  // reply's cookies. Every reply is returned, whatever its status; no reply is an Http error.
  broker::Result<HttpReply> request(HttpMethod method, std::string_view url, std::string_view body) const;
};

// Writes the reply's "[wire/http-rx]" line, merges its Set-Cookie values into the jar and
// returns its status and body.
HttpReply read_reply(CookieJar& jar, ReceivedHttpResponse response);

}  // namespace kestrune::dxtrade
