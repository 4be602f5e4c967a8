// The connect tests catch a drain that reads too late, and tell a stalled fake from the
// program, only as far as their clock lets them.
#include "fake_paced_clock.h"

#include <gtest/gtest-spi.h>

#include <thread>

#include "connect_test_support.h"
#include "dxtrade/account_switch.h"
#include "dxtrade/connect/dxtrade_connect.h"

namespace kestrune::dxtrade::connect::testing {
namespace {

using PacedClockTest = ConnectTest;

TEST_F(PacedClockTest, ASleepPastTheSwitchDrainsDeadlineReadsAsLate) {
  constexpr std::chrono::milliseconds drain{50};
  FakePacedClock paced{fake, drain, 5};
  const auto now = paced.clock();
  auto agent = HttpAgent::create({});
  ASSERT_TRUE(agent) << agent.error().text();
  CookieMap cookies;
  ASSERT_TRUE(auth::switch_account(**agent, fake.base_url(), fake.options().csrf_token, "10001", cookies));

  const auto deadline = now() + drain;
  std::this_thread::sleep_for(2 * drain);
  EXPECT_FALSE(now() < deadline) << "a reading made twice the drain after its deadline was taken came before it";
}

TEST_F(PacedClockTest, AFakeThatNeverPlaysFailsTheTestOnceWithItsReason) {
  // The push about the switch waits behind a pause far beyond the clock's hang guard.
  fake.route("POST", "/api/accounts/switch", [this](const fake_dxtrade::FakeRequest&) {
    fake.push_connection(0)->send(fake_dxtrade::FakePushScript().pause(60s).text(
        envelope("SHORT_LOCATE_DESTINATIONS", R"({"destinationCodes":["A"]})")));
    return fake_dxtrade::FakeReply::json("{}");
  });
  FakePacedClock paced{fake, switch_drain, 5, 100ms};
  DxTradeConnectSettings stalled = settings();
  stalled.push.now = paced.clock();
  EXPECT_NONFATAL_FAILURE(static_cast<void>(dxtrade_connect(config(), store, stalled)),
                          "the fake did not play what it was asked to push on push connection 0 within 100 ms");
}

}  // namespace
}  // namespace kestrune::dxtrade::connect::testing
