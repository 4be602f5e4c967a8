/*
 * Tests the wire-log lines for HTTP traffic: format_http_tx_line for sent requests, log_http_rx
 * and format_http_rx_line for replies, and the masking helpers they rest on. Every case checks
 * that secrets (CSRF token and cookie headers, password members of JSON bodies, the csrf meta
 * content of HTML pages) show only as *** while other text stays as sent, escaped inside quotes.
 * The reply tests capture stderr to check what log_http_rx writes and that no secret reaches it.
 */
#include "dxtrade/wire_log/http_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "dxtrade/wire_log/masking.h"

namespace kestrune::dxtrade {
namespace {

// Header names keep their case and order on the sent line; only X-CSRF-Token and Cookie are
// masked.
TEST(HttpTxLine, LoginRequestShowsNoSecret) {
  const HeaderList headers = {
      {"Content-Type", "application/json; charset=UTF-8"},
      {"X-CSRF-Token", "tok-123"},
      {"Origin", "https://dx.example"},
      {"Cookie", "DXTFID=cookie-456"},
  };
  // The password holds an escaped quote and backslash, so the masking must step over escapes to
  // find where the string ends.
  const std::string line = format_http_tx_line("POST", "https://dx.example/api/auth/login", headers,
                                               R"({"password":"p\"w\\d","username":"trader"})");
  EXPECT_EQ(line, R"([wire/http-tx] method=POST url=https://dx.example/api/auth/login headers=[)"
                  R"(Content-Type="application/json; charset=UTF-8", X-CSRF-Token="***", Origin="https://dx.example", )"
                  R"(Cookie="***"] text="{\"password\":\"***\",\"username\":\"trader\"}")");
  for (const char* secret : {"tok-123", "cookie-456", "p\\\"w"}) EXPECT_EQ(line.find(secret), std::string::npos);
}

// A missing body gives <no-body> while an empty one gives text="", and a cookie header is masked
// even when empty and written in lower case.
TEST(HttpTxLine, AbsentBodyAndEmptyValues) {
  EXPECT_EQ(format_http_tx_line("GET", "http://h", {{"Accept", ""}, {"cookie", ""}}, std::nullopt),
            R"([wire/http-tx] method=GET url=http://h headers=[Accept="", cookie="***"] <no-body>)");
  EXPECT_EQ(format_http_tx_line("POST", "http://h", {}, ""),
            R"([wire/http-tx] method=POST url=http://h headers=[] text="")");
}

TEST(MaskPasswordMembers, OnlyPasswordStringsChange) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"password":"a","username":"password"})", R"({"password":"***","username":"password"})"},
      {R"({ "user" : {"password" : "x\"y"} })", R"({ "user" : {"password" : "***"} })"},
      {R"({"pass\u0077ord":"z"})", R"({"pass\u0077ord":"***"})"},
      {R"({"password":12,"passwords":"keep"})", R"({"password":12,"passwords":"keep"})"},
      {R"(["password","v"])", R"(["password","v"])"},
      {R"({"password":"never closed)", R"({"password":"***")"},
      {"not json", "not json"},
  };
  for (const auto& [body, masked] : cases) EXPECT_EQ(mask_password_members(body), masked) << body;
}

// The masked value is the first content attribute after name="csrf", even on a later tag, so
// "early" stays; an empty value is masked, an unterminated one is left as it is.
TEST(MaskCsrfToken, MasksOnlyTheTokenTheSessionWouldTake) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(<meta id="csrf-token" name="csrf" content="T0K">)", R"(<meta id="csrf-token" name="csrf" content="***">)"},
      {R"(<meta content="early" name="csrf"><p content="late">)",
       R"(<meta content="early" name="csrf"><p content="***">)"},
      {R"(<meta name="csrf" content="">)", R"(<meta name="csrf" content="***">)"},
      {R"(<meta name="csrf" content="unterminated)", R"(<meta name="csrf" content="unterminated)"},
      {R"(<meta name="other" content="x">)", R"(<meta name="other" content="x">)"},
  };
  for (const auto& [page, masked] : cases) EXPECT_EQ(mask_csrf_token(page), masked) << page;
}

// Each Set-Cookie line, in any case, is replaced by every Set-Cookie value in order: two lines
// times two values give four set-cookie entries, plus content-type and x-trace, six in all.
TEST(HttpRxLine, EachSetCookieLineRepeatsEveryValueMasked) {
  ReceivedHttpResponse response;
  response.status = 200;
  response.header_lines = {{"Content-Type", "text/html"},
                           {"Set-Cookie", "DXTFID=a1; Path=/"},
                           {"X-Trace", "t"},
                           {"set-cookie", "JSESSIONID=s1"}};
  response.body = R"(<meta name="csrf" content="secret-token">)";
  // Capturing stderr lets the test check the line log_http_rx writes and search it for secrets.
  testing::internal::CaptureStderr();
  const LoggedHttpReply reply = log_http_rx(std::move(response));
  const std::string written = testing::internal::GetCapturedStderr();

  EXPECT_EQ(reply.status, 200);
  // The reply handed back keeps the body unmasked; only the logged text masks it.
  EXPECT_EQ(reply.body, R"(<meta name="csrf" content="secret-token">)");
  ASSERT_EQ(reply.headers.size(), 6u);
  EXPECT_EQ(reply.headers[1], (HttpHeader{"set-cookie", "DXTFID=a1; Path=/"}));
  EXPECT_EQ(reply.headers[2], (HttpHeader{"set-cookie", "JSESSIONID=s1"}));
  const std::string line = format_http_rx_line(reply);
  EXPECT_EQ(line, R"([wire/http-rx] status=200 headers=[content-type="text/html", set-cookie="***", )"
                  R"(set-cookie="***", x-trace="t", set-cookie="***", set-cookie="***"] )"
                  R"(text="<meta name=\"csrf\" content=\"***\">")");
  EXPECT_TRUE(written.ends_with("] " + line + "\n")) << written;
  for (const char* secret : {"a1", "s1", "secret-token"}) EXPECT_EQ(written.find(secret), std::string::npos);
}

// The HTTP client hands on header names with control characters; the line shows them escaped.
TEST(HttpRxLine, HeaderNamesAreServerText) {
  LoggedHttpReply reply;
  reply.status = 200;
  reply.headers = {{"x-a\x1b[2jb", "v\x1bw"}};
  EXPECT_EQ(format_http_rx_line(reply), R"([wire/http-rx] status=200 headers=[x-a\u{1b}[2jb="v\u{1b}w"] text="")");
}

// A body that is not valid UTF-8 and one marked incomplete both become empty text, in
// reply_body_text and in the logged reply alike.
TEST(HttpRxLine, UnreadableBodiesBecomeEmptyText) {
  ReceivedHttpResponse not_text;
  not_text.status = 502;
  not_text.body = "\xff\xfe";
  ReceivedHttpResponse oversized;
  oversized.status = 200;
  oversized.body_complete = false;
  for (auto& response : {not_text, oversized}) {
    EXPECT_EQ(reply_body_text(response), "");
    testing::internal::CaptureStderr();
    const LoggedHttpReply reply = log_http_rx(response);
    // The capture here only keeps the logged line off the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.body, "");
    EXPECT_TRUE(format_http_rx_line(reply).ends_with(R"(headers=[] text="")"));
  }
}

}  // namespace
}  // namespace kestrune::dxtrade
