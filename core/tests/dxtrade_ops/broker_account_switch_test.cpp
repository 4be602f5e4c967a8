// The runtime account switch: the account orders go to changes only when the server took
// the switch, the reply's cookies are kept, and requests of other threads wait for them.
#include <gtest/gtest.h>

#include <thread>

#include "fake_dxtrade/session_routes.h"
#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

// After an accepted switch, the next request carries the new account id and the cookie set by the
// fake's switch reply.
TEST(BrokerAccountSwitch, AcceptedSwitchSelectsTheAccount) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  ASSERT_TRUE(test.broker.switch_account("ACC 2"));
  ASSERT_TRUE(test.broker.request_short_locate("ABC", 1, "X"));

  EXPECT_EQ(test.account_id->get(), "ACC 2");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The account id is percent-encoded in the query, its space as %20.
  EXPECT_EQ(requests[0].target, "/api/accounts/switch?accountId=ACC%202");
  EXPECT_EQ(requests[0].header("X-CSRF-Token"), "tok");
  // The switch itself still goes with the session's first cookie.
  EXPECT_EQ(requests[0].header("Cookie"), "JSESSIONID=s1");
  EXPECT_EQ(requests[1].target, "/api/shortlocate/issue?accountId=ACC%202&symbol=ABC&quantity=1");
  // The switch reply's cookie has replaced JSESSIONID=s1.
  EXPECT_EQ(requests[1].header("Cookie"), std::string(fake_dxtrade::switched_session_cookie));
  // The connection's tracking id stays.
  EXPECT_EQ(requests[1].header("X-Atmosphere-tracking-id"), "track");
}

// The session stays on its account, so orders keep going there; the server's text is
// escaped in the error, and the reply's cookies are kept as from any reply.
TEST(BrokerAccountSwitch, RefusedSwitchFailsAndKeepsTheAccount) {
  fake_dxtrade::FakeDxTrade fake;
  // A 403 whose reply sets a cookie, with a newline and an ESC sequence in its body.
  fake.reply("POST", "/api/accounts/switch", {403, {{"Set-Cookie", "JSESSIONID=after-403"}}, "not yours\n\x1b[2J", {}});
  auto test = make_broker(fake);
  StderrCapture quiet;
  const auto switched = test.broker.switch_account("ACC 2");
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error(), broker::BrokerError::http("switch_account HTTP 403 not yours\\n\\u{1b}[2J"));
  ASSERT_TRUE(test.broker.request_short_locate("ABC", 1, "X"));

  EXPECT_EQ(test.account_id->get(), "ACC-1");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/api/shortlocate/issue?accountId=ACC-1&symbol=ABC&quantity=1");
  // The refusal's cookie is sent on the next request.
  EXPECT_EQ(requests[1].header("Cookie"), "JSESSIONID=after-403");
}

TEST(BrokerAccountSwitch, SwitchThatGetsNoReplyKeepsTheAccount) {
  fake_dxtrade::FakeDxTrade fake;
  // The 30 s delay outlasts the 100 ms request timeout below, so the switch fails with an Http
  // error and the account stays ACC-1.
  fake.reply("POST", "/api/accounts/switch", {200, {}, "{}", std::chrono::seconds(30)});
  auto test = make_broker(fake, {.request_timeout = std::chrono::milliseconds(100)});
  StderrCapture quiet;
  const auto switched = test.broker.switch_account("ACC-2");
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error().kind(), broker::BrokerError::Kind::Http);
  EXPECT_EQ(test.account_id->get(), "ACC-1");
}

TEST(BrokerAccountSwitch, RequestDuringTheSwitchWaitsForItsCookies) {
  fake_dxtrade::FakeDxTrade fake;
  FakeReply slow_switch = FakeReply::json("{}");
  slow_switch.headers.emplace_back("Set-Cookie", std::string(fake_dxtrade::switched_session_cookie));
  // The 300 ms delay keeps the switch in flight while the search is made.
  slow_switch.delay = std::chrono::milliseconds(300);
  fake.reply("POST", "/api/accounts/switch", slow_switch);
  auto test = make_broker(fake);

  StderrCapture quiet;
  std::thread switcher([&] { EXPECT_TRUE(test.broker.switch_account("ACC-2")); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls until the switch request has reached the fake, or 5 s pass, so the search starts during
  // the switch.
  while (fake.requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(test.broker.search_symbol("ABC"));
  switcher.join();

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path(), "/api/accounts/switch");
  EXPECT_EQ(requests[1].path(), "/api/suggest/multiasset");
  // The search carries the switch reply's cookie, so it waited until the switch was done.
  EXPECT_EQ(requests[1].header("Cookie"), std::string(fake_dxtrade::switched_session_cookie));
}

}  // namespace
}  // namespace kestrune::dxtrade
