// The account switch: the id percent-encoded into the query, cookies kept from any reply,
// and a refusal that is reported and handed back for the caller to judge.
#include "dxtrade/account_switch.h"

#include <gtest/gtest.h>

#include "dxtrade/query_text.h"
#include "fake_dxtrade/session_routes.h"
#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

TEST(QueryValue, OnlyUnreservedCharactersStayAsTheyAre) {
  EXPECT_EQ(encode_query_value("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(encode_query_value("A 1&x=2/#?+%"), "A%201%26x%3D2%2F%23%3F%2B%25");
  EXPECT_EQ(encode_query_value("caf\xc3\xa9"), "caf%C3%A9");
  EXPECT_EQ(encode_query_value(""), "");
}

TEST(AccountSwitch, AcceptedSwitchRotatesTheSession) {
  fake_dxtrade::FakeDxTrade fake;
  CookieMap cookies{{"DXTFID", "fid-4e1a"}, {"JSESSIONID", "session-login-1"}};
  StderrCapture quiet;
  ASSERT_TRUE(auth::switch_account(*test_agent(), fake.base_url(), "tok", "ACC 7&admin=1", cookies));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/accounts/switch?accountId=ACC%207%26admin%3D1");
  EXPECT_EQ(requests[0].header("X-CSRF-Token"), "tok");
  EXPECT_EQ(requests[0].header("X-Atmosphere-tracking-id"), std::nullopt);
  EXPECT_EQ(requests[0].header("Cookie"), "DXTFID=fid-4e1a; JSESSIONID=session-login-1");
  EXPECT_EQ(requests[0].header("Content-Length"), "0");
  EXPECT_EQ(cookies.at("JSESSIONID"), "session-switched-2");
}

TEST(AccountSwitch, RefusalIsReportedAndHandedBack) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("POST", "/api/accounts/switch", {403, {{"Set-Cookie", "JSESSIONID=after-403"}}, "not yours", {}});
  CookieMap cookies;
  StderrCapture stderr_lines;
  const auto reply = auth::switch_account(*test_agent(), fake.base_url(), "tok", "ACC-9", cookies);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (HttpReply{403, "not yours"}));
  const std::string lines = stderr_lines.finish();
  EXPECT_NE(lines.find("\n[auth] switch_account got 403 for account ACC-9: not yours\n"), std::string::npos) << lines;
  EXPECT_EQ(cookies.at("JSESSIONID"), "after-403");
}

TEST(AccountSwitch, TransportFailureIsAnError) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("POST", "/api/accounts/switch", {200, {}, "", std::chrono::seconds(30)});
  CookieMap cookies;
  StderrCapture quiet;
  const auto switched = auth::switch_account(*agent_with_timeout(std::chrono::milliseconds(100)), fake.base_url(),
                                             "tok", "ACC-9", cookies);
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error().kind(), broker::BrokerError::Kind::Http);
}

}  // namespace
}  // namespace kestrune::dxtrade
