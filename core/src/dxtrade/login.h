#pragma once
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"

namespace kestrune::dxtrade::auth {

// Posts the user name and password with the start page's cookies and keeps the session
// cookies of the reply.
broker::Result<void> login(HttpAgent& agent, std::string_view base_url, std::string_view username,
                           std::string_view password, CookieMap& cookies);

// {"password":…,"username":…}
std::string login_body(std::string_view username, std::string_view password);

// Success only when "/loginInfoTO/successful" is the boolean true.
broker::Result<void> read_login_reply(std::string_view body);

}  // namespace kestrune::dxtrade::auth
