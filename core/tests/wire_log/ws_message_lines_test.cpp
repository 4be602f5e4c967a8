/*
 * Tests close code names, byte-string literals and the ws-rx and ws-tx message lines, whose len is
 * the byte count of the payload shown.
 */
#include "dxtrade/wire_log/ws_message_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::dxtrade {
namespace {

// 1000–1015 have names except 1004 and 1014; 1016–2999 are Reserved, 3000–3999 Iana, 4000–4999
// Library, and everything else Bad.
TEST(CloseCodeName, NamesAndRanges) {
  const std::pair<std::uint16_t, std::string> cases[] = {
      {1000, "Normal"},     {1001, "Away"},        {1002, "Protocol"},       {1003, "Unsupported"},
      {1005, "Status"},     {1006, "Abnormal"},    {1007, "Invalid"},        {1008, "Policy"},
      {1009, "Size"},       {1010, "Extension"},   {1011, "Error"},          {1012, "Restart"},
      {1013, "Again"},      {1015, "Tls"},         {1016, "Reserved(1016)"}, {2999, "Reserved(2999)"},
      {3000, "Iana(3000)"}, {3999, "Iana(3999)"},  {4000, "Library(4000)"},  {4999, "Library(4999)"},
      {0, "Bad(0)"},        {999, "Bad(999)"},     {1004, "Bad(1004)"},      {1014, "Bad(1014)"},
      {5000, "Bad(5000)"},  {65535, "Bad(65535)"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(close_code_name(code), name) << code;
}

// Printable ASCII stays, NUL, tab, CR and LF take short escapes, quote and backslash are escaped,
// and 0x7f and every high byte become lower-case \xNN.
TEST(ByteStringLiteral, EscapesEveryByteThatIsNotPlainAscii) {
  EXPECT_EQ(byte_string_literal(""), R"(b"")");
  EXPECT_EQ(byte_string_literal(std::string("a\0\t\n\r\"\\~", 8)), R"(b"a\0\t\n\r\"\\~")");
  EXPECT_EQ(byte_string_literal("\x01\x7f\xc3\xa9"), R"(b"\x01\x7f\xc3\xa9")");
}

// A close frame is rendered as text and len counts that text: "code=Library(4001)" is 18 bytes, a
// space 1, and the escaped reason part 28, giving 47.
TEST(WsMessageLines, EachOpcode) {
  const std::pair<WsWireMessage, std::string> cases[] = {
      {{WsOpcode::Text, R"({"a":1})"}, R"([wire/ws-rx] opcode=Text len=7 text="{\"a\":1}")"},
      {{WsOpcode::Text, "a\nb"}, R"([wire/ws-rx] opcode=Text len=3 text="a\\nb")"},
      {{WsOpcode::Binary, std::string("\x00\xff\x10", 3)}, "[wire/ws-rx] opcode=Binary len=3 hex=00ff10"},
      {{WsOpcode::Ping, ""}, R"([wire/ws-rx] opcode=Ping len=0 text="")"},
      {{WsOpcode::Pong, "hb"}, R"([wire/ws-rx] opcode=Pong len=2 text="hb")"},
      {{WsOpcode::Frame, ""}, R"([wire/ws-rx] opcode=Frame len=0 text="")"},
      {close_wire_message(std::nullopt), R"([wire/ws-rx] opcode=Close len=0 text="")"},
      {close_wire_message(WsCloseFrame{1000, ""}),
       R"x([wire/ws-rx] opcode=Close len=30 text="code=Normal reason=Reason(b\"\")")x"},
      {close_wire_message(WsCloseFrame{4001, R"(say "hi")"}),
       R"x([wire/ws-rx] opcode=Close len=47 text="code=Library(4001) reason=Reason(b\"say \\\"hi\\\"\")")x"},
  };
  for (const auto& [message, line] : cases) EXPECT_EQ(format_ws_rx_line(message), line);

  EXPECT_EQ(format_ws_tx_line({WsOpcode::Pong, ""}), R"([wire/ws-tx] opcode=Pong len=0 text="")");
  // A locally started close has no payload and names its reason plainly.
  EXPECT_EQ(format_ws_close_tx_line("account_switch"),
            "[wire/ws-tx] opcode=Close len=0 local_initiated reason=account_switch");
}

}  // namespace
}  // namespace kestrune::dxtrade
