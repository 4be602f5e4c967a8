/*
 * Posts the account switch with an empty body and the account id encoded into the query, logs the
 * reply, and merges its cookies whatever the status.
 */
#include "dxtrade/account_switch.h"

#include "dxtrade/browser_headers.h"
#include "dxtrade/cookie_text.h"
#include "dxtrade/http_reply.h"
#include "dxtrade/query_text.h"
#include "log/stderr_line.h"
#include "text/debug_text.h"

namespace kestrune::dxtrade::auth {

broker::Result<HttpReply> switch_account(HttpAgent& agent, std::string_view base_url, std::string_view csrf_token,
                                         std::string_view account_id, CookieMap& cookies) {
  const std::string url = std::string(base_url) + "/api/accounts/switch?accountId=" + encode_query_value(account_id);
  auto response =
      agent.send(HttpMethod::Post, url, account_switch_headers(base_url, csrf_token, cookie_header(cookies)), {});
  if (!response) return std::unexpected(response.error());
  const LoggedHttpReply reply = log_http_rx(std::move(*response));
  // Cookies are kept even from a refusal, unlike accept_reply, which drops them on an error
  // status.
  merge_set_cookies(cookies, reply.headers);
  if (is_error_status(reply.status)) {
    log::write_stderr_line("[auth] switch_account got " + std::to_string(reply.status) + " for account " +
                           text::line_safe(account_id) + ": " + text::line_safe(reply.body));
  }
  // Only the status and the body go back; the reply's headers were needed only for the cookie
  // merge.
  return HttpReply{reply.status, reply.body};
}

}  // namespace kestrune::dxtrade::auth
