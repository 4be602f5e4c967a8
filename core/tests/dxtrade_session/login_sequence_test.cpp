// The start page and login as the server sees them, then a REST call of the logged-in
// session: header names, order and values, the cookies sent back, the CSRF token.
#include <gtest/gtest.h>

#include "dxtrade/login.h"
#include "dxtrade/start_page.h"
#include "fake_dxtrade/session_routes.h"
#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeHeaders;

constexpr const char* user_agent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/133.0.0.0 Safari/537.36";
constexpr const char* client_hints = R"("Not(A:Brand";v="99", "Google Chrome";v="133", "Chromium";v="133")";

TEST(LoginSequence, WhatTheServerReceives) {
  fake_dxtrade::FakeDxTradeOptions options;
  options.password = "pw-\"quoted\\-9";
  fake_dxtrade::FakeDxTrade fake(options);
  const std::string base = fake.base_url();
  const std::string host = "127.0.0.1:" + std::to_string(fake.port());
  const auto agent = test_agent();
  CookieMap cookies;

  StderrCapture stderr_lines;
  const auto token = auth::fetch_csrf_token(*agent, base, cookies);
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, fake.options().csrf_token);
  const auto login = auth::login(*agent, base, "trader", fake.options().password, cookies);
  ASSERT_TRUE(login) << login.error().text();
  EXPECT_EQ(cookies, (CookieMap{{"DXTFID", "fid-4e1a"}, {"JSESSIONID", "session-login-1"}}));

  const DxTradeSession session{base, *token, "3f2a-track", agent, std::make_shared<CookieJar>(cookies)};
  const auto reply = session.request(HttpMethod::Post, base + "/api/orders/single", R"({"quantity":1})");
  ASSERT_TRUE(reply) << reply.error().text();
  const std::string lines = stderr_lines.finish();

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/");
  EXPECT_EQ(requests[0].headers,
            (FakeHeaders{
                {"Host", host},
                {"User-Agent", user_agent},
                {"Accept",
                 "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8"},
                {"Accept-Language", "en-US,en;q=0.9"},
                {"Accept-Encoding", "gzip, deflate, br, zstd"},
                {"Sec-CH-UA", client_hints},
                {"Sec-CH-UA-Mobile", "?0"},
                {"Sec-CH-UA-Platform", R"("Linux")"},
                {"Sec-Fetch-Dest", "document"},
                {"Sec-Fetch-Mode", "navigate"},
                {"Sec-Fetch-Site", "none"},
                {"Sec-Fetch-User", "?1"},
                {"Upgrade-Insecure-Requests", "1"},
            }));

  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/auth/login");
  EXPECT_EQ(requests[1].body, R"({"password":"pw-\"quoted\\-9","username":"trader"})");
  EXPECT_EQ(requests[1].headers, (FakeHeaders{
                                     {"Host", host},
                                     {"User-Agent", user_agent},
                                     {"Content-Type", "application/json; charset=UTF-8"},
                                     {"Accept", "*/*"},
                                     {"Accept-Language", "en-US,en;q=0.9"},
                                     {"Accept-Encoding", "gzip, deflate, br, zstd"},
                                     {"X-Requested-With", "XMLHttpRequest"},
                                     {"Sec-CH-UA", client_hints},
                                     {"Sec-CH-UA-Mobile", "?0"},
                                     {"Sec-CH-UA-Platform", R"("Linux")"},
                                     {"Sec-Fetch-Dest", "empty"},
                                     {"Sec-Fetch-Mode", "cors"},
                                     {"Sec-Fetch-Site", "same-origin"},
                                     {"Origin", base},
                                     {"Referer", base + "/"},
                                     {"Cookie", "DXTFID=fid-4e1a"},
                                     {"Content-Length", "50"},
                                 }));

  EXPECT_EQ(requests[2].target, "/api/orders/single");
  EXPECT_EQ(requests[2].body, R"({"quantity":1})");
  EXPECT_EQ(requests[2].headers, (FakeHeaders{
                                     {"Host", host},
                                     {"User-Agent", user_agent},
                                     {"Content-Type", "application/json; charset=UTF-8"},
                                     {"Accept", "*/*"},
                                     {"Accept-Language", "en-US,en;q=0.9"},
                                     {"Accept-Encoding", "gzip, deflate, br, zstd"},
                                     {"X-Requested-With", "XMLHttpRequest"},
                                     {"X-CSRF-Token", fake.options().csrf_token},
                                     {"X-Atmosphere-tracking-id", "3f2a-track"},
                                     {"Sec-CH-UA", client_hints},
                                     {"Sec-CH-UA-Mobile", "?0"},
                                     {"Sec-CH-UA-Platform", R"("Linux")"},
                                     {"Sec-Fetch-Dest", "empty"},
                                     {"Sec-Fetch-Mode", "cors"},
                                     {"Sec-Fetch-Site", "same-origin"},
                                     {"Origin", base},
                                     {"Referer", base + "/"},
                                     {"Cookie", "DXTFID=fid-4e1a; JSESSIONID=session-login-1"},
                                     {"Content-Length", "14"},
                                 }));

  // One kept-alive connection for the whole sequence.
  EXPECT_EQ(requests[0].connection, requests[2].connection);

  // Two lines per request, none of them showing a secret.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6);
  EXPECT_NE(lines.find(R"(X-CSRF-Token="***")"), std::string::npos);
  EXPECT_NE(lines.find(R"(text="{\"password\":\"***\",\"username\":\"trader\"}")"), std::string::npos);
  for (const std::string& secret :
       {std::string("pw-"), fake.options().csrf_token, std::string("fid-4e1a"), std::string("session-login-1")}) {
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in\n" << lines;
  }
}

TEST(LoginSequence, OverTlsWithTheTestAuthorityTrusted) {
  test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake(tls_options(authority));
  const test_tls::TemporaryFile trusted(authority.certificate_pem());
  const auto agent = agent_trusting(trusted.path().string());
  CookieMap cookies;

  StderrCapture quiet;
  const auto token = auth::fetch_csrf_token(*agent, fake.base_url(), cookies);
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_TRUE(auth::login(*agent, fake.base_url(), "trader", "secret", cookies));
  EXPECT_EQ(fake.requests().size(), 2u);
}

}  // namespace
}  // namespace kestrune::dxtrade
