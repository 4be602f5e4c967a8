/*
 * Tests the handshake lines: names are lower-cased, values of a repeated name are grouped where
 * the name first appears (upgrade moves after both x-multi), cookie values are masked, non-ASCII
 * values show as <binary> and a tab as \t.
 */
#include "dxtrade/wire_log/ws_handshake_lines.h"

#include <gtest/gtest.h>

namespace kestrune::dxtrade {
namespace {

TEST(WsHandshakeLines, MapOrderLowerCaseNamesAndMasking) {
  const HeaderList request = {
      {"Host", "dx.example"},   {"Cookie", "JSESSIONID=s1"}, {"Origin", "https://dx.example"}, {"X-Multi", "one"},
      {"Upgrade", "websocket"}, {"x-multi", "two"},          {"X-Odd", "caf\xc3\xa9"},         {"X-Tab", "a\tb"},
  };
  EXPECT_EQ(format_ws_handshake_tx_line("wss://dx.example/client/connector?x=1", request),
            R"([wire/ws-handshake-tx] url=wss://dx.example/client/connector?x=1 headers=[host="dx.example", )"
            R"(cookie="***", origin="https://dx.example", x-multi="one", x-multi="two", upgrade="websocket", )"
            R"(x-odd="<binary>", x-tab="a\tb"])");

  // Set-Cookie values are masked whatever bytes they hold.
  EXPECT_EQ(format_ws_handshake_line(101, {{"Upgrade", "websocket"}, {"Set-Cookie", "A=1"}, {"Set-Cookie", "B=\x01"}}),
            R"([wire/ws-handshake] status=101 headers=[upgrade="websocket", set-cookie="***", set-cookie="***"])");
}

}  // namespace
}  // namespace kestrune::dxtrade
