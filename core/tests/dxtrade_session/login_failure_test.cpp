// How the start page and the login fail, and what they leave behind.
#include <gtest/gtest.h>

#include "dxtrade/login.h"
#include "dxtrade/start_page.h"
#include "fake_dxtrade/session_routes.h"
#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

using broker::BrokerError;
using fake_dxtrade::FakeReply;

struct LoginCase {
  const char* name;
  FakeReply reply;
  BrokerError::Kind kind;
  std::string detail_start;  // "{base}" stands for the fake's base URL
};

std::string with_base(std::string text, const std::string& base) {
  if (const auto at = text.find("{base}"); at != std::string::npos) text.replace(at, 6, base);
  return text;
}

TEST(LoginFailure, Texts) {
  const LoginCase cases[] = {
      {"successful false", FakeReply::json(R"({"loginInfoTO":{"successful":false,"reason":"INVALID_CREDENTIALS"}})"),
       BrokerError::Kind::Login,
       "Login failed: {\n  \"loginInfoTO\": {\n    \"reason\": \"INVALID_CREDENTIALS\",\n    \"successful\": false\n  "
       "}\n}"},
      {"successful as a string", FakeReply::json(R"({"loginInfoTO":{"successful":"true"}})"), BrokerError::Kind::Login,
       "Login failed: {\n  \"loginInfoTO\": {\n    \"successful\": \"true\"\n  }\n}"},
      {"empty object", FakeReply::json("{}"), BrokerError::Kind::Login, "Login failed: {}"},
      {"array", FakeReply::json(R"([true,1.5])"), BrokerError::Kind::Login, "Login failed: [\n  true,\n  1.5\n]"},
      // The reply is read by the one JSON reader, with its wording, positions and nesting limit.
      {"not JSON", FakeReply::json("<html>maintenance</html>"), BrokerError::Kind::Login,
       "Failed to parse login response: syntax error while parsing value - invalid literal; last read: '<' at line 1 "
       "column 1"},
      {"cut short", FakeReply::json(R"({"loginInfoTO":)"), BrokerError::Kind::Login,
       "Failed to parse login response: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal at line 1 column 15"},
      {"a character cut in the reader's quote", FakeReply::json("\x2d\xd3\x8a"), BrokerError::Kind::Login,
       "Failed to parse login response: syntax error while parsing value - invalid number; expected digit after '-'; "
       "last read: '-\uFFFD' at line 1 column 2"},
      {"empty body", FakeReply::json(""), BrokerError::Kind::Login,
       "Failed to parse login response: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal at line 1 column 0"},
      {"nested too deep", FakeReply::json(std::string(200, '[') + std::string(200, ']')), BrokerError::Kind::Login,
       "Failed to parse login response: recursion limit exceeded at line 1 column 129"},
      {"byte order mark", FakeReply::json("\xEF\xBB\xBF{\"loginInfoTO\":{\"successful\":true}}"),
       BrokerError::Kind::Login, "Failed to parse login response: unexpected byte order mark at line 1 column 3"},
      {"error status", FakeReply::json("denied", 401), BrokerError::Kind::Http,
       "HTTP 401 from {base}/api/auth/login: denied"},
  };
  for (const auto& [name, reply, kind, detail_start] : cases) {
    SCOPED_TRACE(name);
    fake_dxtrade::FakeDxTrade fake;
    FakeReply scripted = reply;
    scripted.headers.emplace_back("Set-Cookie", "JSESSIONID=from-failed-login");
    fake.reply("POST", "/api/auth/login", scripted);
    CookieMap cookies{{"DXTFID", "fid-4e1a"}};

    StderrCapture stderr_lines;
    const auto result = auth::login(*test_agent(), fake.base_url(), "trader", "secret", cookies);
    const std::string lines = stderr_lines.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), kind);
    EXPECT_TRUE(result.error().detail().starts_with(with_base(detail_start, fake.base_url())))
        << result.error().detail();
    // An error status is reported without reading the reply as a session reply.
    const bool error_status = kind == BrokerError::Kind::Http;
    EXPECT_EQ(lines.find("[wire/http-rx]") != std::string::npos, !error_status) << lines;
    EXPECT_EQ(cookies.contains("JSESSIONID"), !error_status);
  }
}

TEST(LoginFailure, WrongPasswordAgainstTheDefaultPlatform) {
  fake_dxtrade::FakeDxTrade fake;
  CookieMap cookies;
  StderrCapture quiet;
  const auto agent = test_agent();
  ASSERT_TRUE(auth::fetch_csrf_token(*agent, fake.base_url(), cookies));
  const auto result = auth::login(*agent, fake.base_url(), "trader", "wrong", cookies);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(),
            "login failed: Login failed: {\n  \"loginInfoTO\": {\n    \"reason\": \"INVALID_CREDENTIALS\",\n"
            "    \"successful\": false\n  }\n}");
}

TEST(StartPage, TokenAndFailures) {
  struct PageCase {
    const char* name;
    FakeReply reply;
    std::optional<std::string> token;  // none: the fetch fails
  };
  const PageCase cases[] = {
      {"no meta tag", {200, {}, "<html><head></head></html>", {}}, ""},
      {"content before name", {200, {}, R"(<meta content="a" name="csrf"><i content="b">)", {}}, "b"},
      {"body not UTF-8", {200, {}, "name=\"csrf\" content=\"\xff\"", {}}, ""},
      {"server error", {500, {{"Set-Cookie", "DXTFID=never"}}, "boom", {}}, std::nullopt},
  };
  for (const auto& [name, reply, token] : cases) {
    SCOPED_TRACE(name);
    fake_dxtrade::FakeDxTrade fake;
    fake.reply("GET", "/", reply);
    CookieMap cookies;
    StderrCapture quiet;
    const auto fetched = auth::fetch_csrf_token(*test_agent(), fake.base_url(), cookies);
    if (token) {
      ASSERT_TRUE(fetched) << fetched.error().text();
      EXPECT_EQ(*fetched, *token);
    } else {
      ASSERT_FALSE(fetched);
      EXPECT_EQ(fetched.error().text(), "HTTP error: HTTP 500 from " + fake.base_url() + "/: boom");
      EXPECT_TRUE(cookies.empty());
    }
  }
}

TEST(StartPage, UnreachableServerIsAnHttpError) {
  std::string base;
  {
    fake_dxtrade::FakeDxTrade gone;
    base = gone.base_url();
  }
  CookieMap cookies;
  StderrCapture quiet;
  const auto fetched = auth::fetch_csrf_token(*test_agent(), base, cookies);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().kind(), BrokerError::Kind::Http);
  EXPECT_TRUE(fetched.error().detail().starts_with("Couldn't connect to server")) << fetched.error().detail();
}

}  // namespace
}  // namespace kestrune::dxtrade
