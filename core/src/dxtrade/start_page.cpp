/*
 * Loads the start page through accept_reply, which takes its cookies, and cuts the CSRF token out
 * of the body at the offset and length that find_csrf_token reports.
 */
#include "dxtrade/start_page.h"

#include "dxtrade/auth_reply.h"
#include "dxtrade/browser_headers.h"
#include "dxtrade/wire_log/csrf_token.h"

namespace kestrune::dxtrade::auth {

broker::Result<std::string> fetch_csrf_token(HttpAgent& agent, std::string_view base_url, CookieMap& cookies) {
  auto page = accept_reply(agent.send(HttpMethod::Get, base_url, start_page_headers(), {}), cookies);
  if (!page) return std::unexpected(page.error());
  const auto token = find_csrf_token(page->body);
  return token ? page->body.substr(token->offset, token->length) : std::string();
}

}  // namespace kestrune::dxtrade::auth
