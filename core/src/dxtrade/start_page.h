#pragma once
#include <string>
#include <string_view>

#include "broker/error.h"
#include "dxtrade/cookie_jar.h"
#include "dxtrade/http_agent.h"

namespace kestrune::dxtrade::auth {

// Loads the platform's start page as a browser would, keeps its cookies and returns the CSRF
// token it carries; a page without one gives the empty token.
broker::Result<std::string> fetch_csrf_token(HttpAgent& agent, std::string_view base_url, CookieMap& cookies);

}  // namespace kestrune::dxtrade::auth
