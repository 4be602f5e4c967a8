// Requests of one session on several handles: a warm session keeps its TLS connection, and
// the cookie jar, not the handle, carries cookies from one request to the next.
#include <gtest/gtest.h>

#include <future>

#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

TEST(ParallelRequests, WarmSessionKeepsItsTlsConnection) {
  const test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake(tls_options(authority));
  fake.reply("POST", "/api/x", {});
  const test_tls::TemporaryFile trusted(authority.certificate_pem());
  DxTradeSession session = test_session(fake);
  session.agent = agent_trusting(trusted.path().string());
  DxTradeSession other = test_session(fake);
  other.agent = agent_trusting(trusted.path().string());

  StderrCapture quiet;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.request(HttpMethod::Post, fake.base_url() + "/api/x", "{}"));
  ASSERT_TRUE(other.request(HttpMethod::Post, fake.base_url() + "/api/x", "{}"));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 6u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(requests[i].connection, requests[0].connection) << i;
  EXPECT_NE(requests[5].connection, requests[0].connection);  // another agent, another connection
}

TEST(ParallelRequests, CookieSetOnOneHandleGoesWithTheNextRequestOnAnother) {
  fake_dxtrade::FakeDxTrade fake;
  const auto hold = std::make_shared<fake_dxtrade::FakeHold>(std::chrono::seconds(5));
  FakeReply held;
  held.hold = hold;
  fake.reply("GET", "/api/held", held);
  fake.reply("GET", "/api/set", {200, {{"Set-Cookie", "fresh=1; Path=/"}}, "", {}});
  fake.reply("GET", "/api/next", {});
  const DxTradeSession session = test_session(fake, {{"JSESSIONID", "s"}});

  StderrCapture quiet;
  // The held request keeps the first handle busy, so the cookie arrives on a second one.
  auto first = std::async(std::launch::async,
                          [&] { return session.request(HttpMethod::Get, fake.base_url() + "/api/held", ""); });
  ASSERT_TRUE(hold->wait_until_holding(std::chrono::seconds(5)));
  ASSERT_TRUE(session.request(HttpMethod::Get, fake.base_url() + "/api/set", ""));
  hold->release();
  ASSERT_TRUE(first.get());
  // The first handle, given back last, carries the next request.
  ASSERT_TRUE(session.request(HttpMethod::Get, fake.base_url() + "/api/next", ""));

  const auto held_request = fake.requests_to("/api/held").at(0);
  const auto set_request = fake.requests_to("/api/set").at(0);
  const auto next_request = fake.requests_to("/api/next").at(0);
  EXPECT_NE(set_request.connection, held_request.connection);
  EXPECT_EQ(next_request.connection, held_request.connection);
  EXPECT_EQ(next_request.header("Cookie"), "JSESSIONID=s; fresh=1");
}

}  // namespace
}  // namespace kestrune::dxtrade
