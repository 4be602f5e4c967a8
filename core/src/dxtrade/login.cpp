/*
 * Logs in by posting the credentials as JSON to base_url + "/api/auth/login", with the login
 * headers carrying the cookies already in the map. accept_reply takes the send result and the same
 * map, and only its successful result reaches read_login_reply. The body alone then decides the
 * outcome, so the caller's map must hold the start page's cookies before the call.
 */
#include "dxtrade/login.h"

#include "dxtrade/auth_reply.h"
#include "dxtrade/browser_headers.h"
#include "dxtrade/cookie_text.h"
#include "dxtrade/pretty_json.h"
#include "model/text_reader.h"
#include "text/json_writer.h"

namespace kestrune::dxtrade::auth {

std::string login_body(std::string_view username, std::string_view password) {
  std::string body;
  // The keys go out in ascending order, "password" before "username", whatever order the
  // parameters come in.
  text::JsonWriter(body).begin_object().key("password").string(password).key("username").string(username).end_object();
  return body;
}

broker::Result<void> read_login_reply(std::string_view body) {
  const auto parsed = model::parse_json_text(body);
  if (!parsed) {
    return std::unexpected(broker::BrokerError::login("Failed to parse login response: " + parsed.error().message));
  }
  const auto& reply = parsed->value;
  const auto info = reply.find("loginInfoTO");
  // A missing "loginInfoTO", a missing "successful", or a value other than the boolean true all
  // fail, and the error text holds the whole reply pretty-printed.
  if (info != reply.end()) {
    const auto successful = info->find("successful");
    if (successful != info->end() && successful->is_boolean() && successful->get<bool>()) return {};
  }
  return std::unexpected(broker::BrokerError::login("Login failed: " + pretty_json_text(reply)));
}

broker::Result<void> login(HttpAgent& agent, std::string_view base_url, std::string_view username,
                           std::string_view password, CookieMap& cookies) {
  const std::string url = std::string(base_url) + "/api/auth/login";
  auto reply = accept_reply(agent.send(HttpMethod::Post, url, login_headers(base_url, cookie_header(cookies)),
                                       login_body(username, password)),
                            cookies);
  // accept_reply's error passes through unchanged; no status is checked here.
  if (!reply) return std::unexpected(reply.error());
  return read_login_reply(reply->body);
}

}  // namespace kestrune::dxtrade::auth
