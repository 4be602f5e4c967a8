// What the agent refuses or gives up on: slow servers, redirect loops, redirects that leave
// http(s) or step down from https, header values that could split a request, and servers
// whose certificate is not trusted.
#include <gtest/gtest.h>

#include "dxtrade/start_page.h"
#include "session_test_support.h"
#include "test_tls/certificate_authority.h"

namespace kestrune::dxtrade {
namespace {

using broker::BrokerError;
using fake_dxtrade::FakeReply;

// The fake holds its reply for 30 s while the agent's whole-request limit is 150 ms, so the
// request must fail as an Http error whose detail starts with the timeout text; the 5 s bound
// shows the limit cut the wait short instead of the reply's delay running out.
TEST(Transport, WholeRequestTimeout) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("GET", "/api/slow", {200, {}, "late", std::chrono::seconds(30)});
  DxTradeSession session = test_session(fake);
  // Swapping the agent after test_session keeps the fake's URL, token and cookies but replaces the
  // 20 s cap that test_agent applies with the 150 ms limit.
  session.agent = agent_with_timeout(std::chrono::milliseconds(150));

  // Captures standard error only to keep the session's wire lines out of the test output; the
  // destructor throws the capture away.
  StderrCapture quiet;
  const auto started = std::chrono::steady_clock::now();
  const auto reply = session.request(HttpMethod::Get, fake.base_url() + "/api/slow", "");
  ASSERT_FALSE(reply);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(reply.error().kind(), BrokerError::Kind::Http);
  EXPECT_TRUE(reply.error().detail().starts_with("Timeout was reached")) << reply.error().detail();
}

// /hop5 leads to /hop4 and so on down to /hop0, which is exactly five redirects and must succeed,
// while /loop answers every request with a 307 back to itself, so only the agent's redirect limit
// can end it.
TEST(Transport, RedirectsUpToTheLimit) {
  fake_dxtrade::FakeDxTrade fake;
  for (int hop = 1; hop <= 5; ++hop) {
    fake.reply("GET", "/hop" + std::to_string(hop), FakeReply::redirect("/hop" + std::to_string(hop - 1)));
  }
  fake.reply("GET", "/hop0", FakeReply::json(R"({"arrived":true})"));
  fake.reply("GET", "/loop", FakeReply::redirect("/loop", 307));
  const DxTradeSession session = test_session(fake);

  StderrCapture quiet;
  const auto five = session.request(HttpMethod::Get, fake.base_url() + "/hop5", "");
  ASSERT_TRUE(five) << five.error().text();
  EXPECT_EQ(*five, (HttpReply{200, R"({"arrived":true})"}));

  const auto loop = session.request(HttpMethod::Get, fake.base_url() + "/loop", "");
  ASSERT_FALSE(loop);
  EXPECT_TRUE(loop.error().detail().starts_with("Number of redirects hit maximum amount")) << loop.error().detail();
  EXPECT_EQ(fake.requests_to("/loop").size(), 6u);  // the request and five redirects
}

// fetch_csrf_token hands back the page's value untouched, CR LF included, so the refusal has to
// happen when the header is sent.
TEST(Transport, HeaderValuesThatCouldSplitTheRequestAreRefused) {
  // A start page whose token would smuggle a header into every later request.
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("GET", "/", {200, {}, "<meta name=\"csrf\" content=\"tok\r\nX-Evil: 1\">", {}});
  fake.reply("GET", "/api/any", {});
  StderrCapture quiet;
  CookieMap cookies;
  const auto agent = test_agent();
  const auto token = auth::fetch_csrf_token(*agent, fake.base_url(), cookies);
  ASSERT_TRUE(token);
  ASSERT_EQ(*token, "tok\r\nX-Evil: 1");

  // Three values are tried: the CR LF token from the page, a bare LF, and an embedded NUL; the NUL
  // string needs its explicit length of 3 because the literal alone would stop at the NUL.
  for (const std::string& bad : {*token, std::string("a\nb"), std::string("a\0b", 3)}) {
    DxTradeSession session = test_session(fake);
    session.csrf_token = bad;
    const auto reply = session.request(HttpMethod::Get, fake.base_url() + "/api/any", "");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(),
              "HTTP error: refused to send header X-CSRF-Token: its value holds a line break or NUL");
  }
  // The fake saw no request at all, so each refusal happened before anything went on the wire.
  EXPECT_TRUE(fake.requests_to("/api/any").empty());
}

TEST(Transport, UntrustedCertificatesAreRefused) {
  test_tls::CertificateAuthority authority;
  test_tls::CertificateAuthority other_authority;
  const fake_dxtrade::FakeDxTrade fake(tls_options(authority));
  const test_tls::TemporaryFile other_trusted(other_authority.certificate_pem());

  StderrCapture quiet;
  // Neither trust setting names the authority that issued the fake's certificate: one leaves the
  // CA file empty and the other points at an unrelated authority's certificate.
  for (const std::string& ca_file : {std::string(), other_trusted.path().string()}) {
    CookieMap cookies;
    const auto token = auth::fetch_csrf_token(*agent_trusting(ca_file), fake.base_url(), cookies);
    ASSERT_FALSE(token) << ca_file;
    EXPECT_EQ(token.error().kind(), BrokerError::Kind::Http);
    EXPECT_NE(token.error().detail().find("certificate"), std::string::npos) << token.error().detail();
  }
  // No request reached the fake, since the TLS handshake fails before any HTTP request is sent.
  EXPECT_TRUE(fake.requests().empty());
}

// The https fake redirects to a plain http URL and the plain fake redirects to a file: URL; the
// first must not be followed at all, and the second is refused as an unsupported protocol.
TEST(Transport, RedirectsStayOnHttpAndNeverStepDownFromHttps) {
  test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade secure(tls_options(authority));
  fake_dxtrade::FakeDxTrade plain;
  plain.reply("GET", "/landing", {});
  secure.route("GET", "/down", [&](const auto&) { return FakeReply::redirect(plain.base_url() + "/landing"); });
  plain.reply("GET", "/file", FakeReply::redirect("file:///etc/passwd"));
  const test_tls::TemporaryFile trusted(authority.certificate_pem());

  StderrCapture quiet;
  DxTradeSession session = test_session(secure);
  session.agent = agent_trusting(trusted.path().string());
  const auto down = session.request(HttpMethod::Get, secure.base_url() + "/down", "");
  ASSERT_FALSE(down);
  // The plain server got nothing, so the step down from https was refused rather than followed.
  EXPECT_TRUE(plain.requests().empty());

  const auto file = test_session(plain).request(HttpMethod::Get, plain.base_url() + "/file", "");
  ASSERT_FALSE(file);
  EXPECT_TRUE(file.error().detail().starts_with("Unsupported protocol")) << file.error().detail();
}

}  // namespace
}  // namespace kestrune::dxtrade
