// The line that reports a refused account switch shows the server's text escaped, so the
// reply cannot forge a further line or send a terminal sequence.
#include <gtest/gtest.h>

#include "dxtrade/account_switch.h"
#include "fake_dxtrade/session_routes.h"
#include "session_test_support.h"

namespace kestrune::dxtrade {
namespace {

TEST(AccountSwitchRefusalLine, ServerTextIsEscaped) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("POST", "/api/accounts/switch",
             {403, {}, "not yours\n[ws] ORDER REJECTED: symbol=X reason=forged\x1b[2J", {}});
  CookieMap cookies;
  StderrCapture stderr_lines;
  (void)auth::switch_account(*test_agent(), fake.base_url(), "tok", "ACC\r9", cookies);
  const std::string lines = stderr_lines.finish();
  EXPECT_NE(lines.find("\n[auth] switch_account got 403 for account ACC\\r9: not yours\\n[ws] ORDER REJECTED: "
                       "symbol=X reason=forged\\u{1b}[2J\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("\n[ws] ORDER REJECTED"), std::string::npos) << lines;
  EXPECT_EQ(lines.find('\x1b'), std::string::npos) << lines;
}

}  // namespace
}  // namespace kestrune::dxtrade
