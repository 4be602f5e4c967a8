#include "dxtrade/login.h"

#include <nlohmann/json.hpp>

#include "dxtrade/auth_reply.h"
#include "dxtrade/browser_headers.h"
#include "dxtrade/cookie_text.h"
#include "dxtrade/pretty_json.h"
#include "text/json_writer.h"

namespace kestrune::dxtrade::auth {
namespace {

// Deeper replies are refused before anything walks them recursively.
constexpr int max_reply_depth = 128;

}  // namespace

std::string login_body(std::string_view username, std::string_view password) {
  std::string body;
  text::JsonWriter(body).begin_object().key("password").string(password).key("username").string(username).end_object();
  return body;
}

broker::Result<void> read_login_reply(std::string_view body) {
  bool too_deep = false;
  nlohmann::json reply;
  try {
    reply = nlohmann::json::parse(body, [&too_deep](int depth, nlohmann::json::parse_event_t, const nlohmann::json&) {
      too_deep = too_deep || depth > max_reply_depth;
      return !too_deep;
    });
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(broker::BrokerError::login(std::string("Failed to parse login response: ") + error.what()));
  }
  if (too_deep) {
    return std::unexpected(broker::BrokerError::login("Failed to parse login response: nested deeper than " +
                                                      std::to_string(max_reply_depth) + " levels"));
  }
  const auto info = reply.find("loginInfoTO");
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
  if (!reply) return std::unexpected(reply.error());
  return read_login_reply(reply->body);
}

}  // namespace kestrune::dxtrade::auth
