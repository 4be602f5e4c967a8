/*
 * Serves the start page, the login and the account switch, passing cookies the way the platform
 * does. The start page sets the DXTFID cookie, which `login` then requires. A successful login
 * sets the login JSESSIONID, and an account switch sets the switched one. `has_session_cookie` in
 * the push routes accepts exactly those two values.
 */
#include "fake_dxtrade/session_routes.h"

#include <nlohmann/json.hpp>

#include "fake_dxtrade/fake_dxtrade.h"

namespace kestrune::fake_dxtrade {
namespace {

// Appends the same Path=/ and HttpOnly attributes to every cookie the fake sets.
std::string set_cookie(std::string_view cookie) { return std::string(cookie) + "; Path=/; HttpOnly"; }

FakeReply start_page(std::string_view csrf_token) {
  std::string page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Trading</title>)";
  // The CSRF token is inserted into the content attribute exactly as it is configured.
  page += R"(<meta id="csrf-token" name="csrf" content=")";
  page += csrf_token;
  page += R"("></head><body><div id="root"></div></body></html>)";
  return {200, {{"Content-Type", "text/html; charset=utf-8"}, {"Set-Cookie", set_cookie(start_page_cookie)}}, page, {}};
}

FakeReply login(const FakeRequest& request, const FakeDxTradeOptions& options) {
  const std::string cookies = request.header("Cookie").value_or("");
  // This is a substring test on the whole Cookie header, not a comparison of separate pairs.
  if (cookies.find(start_page_cookie) == std::string::npos) return FakeReply::json(R"({"error":"no session"})", 403);
  // Parses without exceptions, so a malformed body gives a discarded value. That value is not an
  // object, so it is rejected as invalid credentials rather than as a parse error.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  const bool accepted = body.is_object() && body.value("username", "") == options.username &&
                        body.value("password", "") == options.password;
  // A wrong or missing user name or password still gets a JSON reply with successful false, and no
  // cookie is set.
  if (!accepted) {
    return FakeReply::json(R"({"loginInfoTO":{"successful":false,"reason":"INVALID_CREDENTIALS"}})");
  }
  FakeReply reply = FakeReply::json(R"({"loginInfoTO":{"successful":true,"username":")" + options.username + R"("}})");
  reply.headers.emplace_back("Set-Cookie", set_cookie(login_session_cookie));
  return reply;
}

}  // namespace

void add_session_routes(FakeDxTrade& fake) {
  // The lambdas capture a reference to the options held by `fake`, so `fake` must outlive its
  // routes.
  const FakeDxTradeOptions& options = fake.options();
  fake.route("GET", "/", [&options](const FakeRequest&) { return start_page(options.csrf_token); });
  fake.route("POST", "/api/auth/login", [&options](const FakeRequest& request) { return login(request, options); });
  // Checks neither cookie nor body; any POST gets the switched session cookie.
  fake.route("POST", "/api/accounts/switch", [](const FakeRequest&) {
    FakeReply reply = FakeReply::json("{}");
    reply.headers.emplace_back("Set-Cookie", set_cookie(switched_session_cookie));
    return reply;
  });
}

}  // namespace kestrune::fake_dxtrade
