#pragma once
#include <string_view>

#include "broker/error.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"
#include "dxtrade/http_reply.h"

namespace kestrune::dxtrade::auth {

// Asks the server to make `account_id` the session's account and keeps the reply's cookies.
// A refusal (status 400 or more) is written to standard error and handed back like any
// reply, for the caller to judge; only a transport failure is an error. The caller holds
// whatever lock guards `cookies` for the whole call.
broker::Result<HttpReply> switch_account(HttpAgent& agent, std::string_view base_url, std::string_view csrf_token,
                                         std::string_view account_id, CookieMap& cookies);

}  // namespace kestrune::dxtrade::auth
