// The jar's rules, its Cookie text and cookie-name line, and cookies going back to the
// server on the next request.
#include "dxtrade/cookie_jar.h"

#include <gtest/gtest.h>

#include "dxtrade/cookie_text.h"
#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

TEST(CookieJarRules, SetCookieValues) {
  const std::pair<std::string, CookieMap> cases[] = {
      {"a=1; Path=/; HttpOnly", {{"a", "1"}}},
      {"  b =  two words ;Secure", {{"b", "two words"}}},
      {"c=x=y", {{"c", "x=y"}}},
      {"d=", {{"d", ""}}},
      {"=anonymous", {{"", "anonymous"}}},
      {"no-equals; e=5", {}},
      {"", {}},
  };
  for (const auto& [value, expected] : cases) {
    CookieMap cookies;
    auth::parse_set_cookie(cookies, value);
    EXPECT_EQ(cookies, expected) << value;
  }
}

TEST(CookieJarRules, LaterValuesReplaceAndNothingIsRemoved) {
  CookieMap cookies{{"JSESSIONID", "old"}, {"DXTFID", "f"}};
  auth::merge_set_cookies(cookies, {{"Content-Type", "a=b"},
                                    {"SET-COOKIE", "JSESSIONID=new; Path=/"},
                                    {"set-cookie", "DXTFID=; Max-Age=0"},
                                    {"Set-Cookie2", "z=1"}});
  EXPECT_EQ(cookies, (CookieMap{{"DXTFID", ""}, {"JSESSIONID", "new"}}));
}

TEST(CookieText, HeaderAndNames) {
  const CookieMap cookies{{"JSESSIONID", "s=1"}, {"DXTFID", "f"}};
  EXPECT_EQ(auth::cookie_header(cookies), "DXTFID=f; JSESSIONID=s=1");
  EXPECT_EQ(auth::cookie_header({}), "");
  EXPECT_EQ(split_cookie_header("a=1; b; c=3"), (std::vector<std::string_view>{"a=1", "b", "c=3"}));
  EXPECT_EQ(cookie_name("b"), "b");
  EXPECT_EQ(format_cookie_keys_line(cookies), R"([sls] Cookie keys: ["DXTFID", "JSESSIONID"] (len=24))");
  EXPECT_EQ(format_cookie_keys_line({}), R"([sls] Cookie keys: [""] (len=0))");
}

TEST(CookieJarOnTheWire, ReplyCookiesGoBackOnTheNextRequest) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("GET", "/api/rotate",
             {200, {{"Set-Cookie", "JSESSIONID=rotated; Path=/"}, {"set-cookie", "extra=1"}}, "{}", {}});
  fake.reply("GET", "/api/next", {});
  const DxTradeSession session = test_session(fake, {{"JSESSIONID", "first"}});

  StderrCapture quiet;
  ASSERT_TRUE(session.request(HttpMethod::Get, fake.base_url() + "/api/rotate", ""));
  ASSERT_TRUE(session.request(HttpMethod::Get, fake.base_url() + "/api/next", ""));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Cookie"), "JSESSIONID=first");
  EXPECT_EQ(requests[1].header("Cookie"), "JSESSIONID=rotated; extra=1");
}

}  // namespace
}  // namespace kestrune::dxtrade
