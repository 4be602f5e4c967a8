/*
 * Tests wire_payload_text, which shows valid UTF-8 payloads as escaped quoted text= and any other
 * bytes as lower-case hex=, cutting both at 16384.
 */
#include "dxtrade/wire_log/payload_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::dxtrade {
namespace {

struct PayloadCase {
  std::string bytes;
  std::string rendering;
};

// A backslash is doubled and a quote escaped; a NUL-free but invalid or incomplete sequence
// anywhere turns the whole payload into hex.
TEST(WirePayloadText, ShortPayloads) {
  const PayloadCase cases[] = {
      {"", R"(text="")"},
      {"a\nb", R"(text="a\\nb")"},
      {"a\r\nb", R"(text="a\\r\\nb")"},
      {R"({"a":"x\y"})", R"(text="{\"a\":\"x\\y\"}")"},
      {"tab\there", R"(text="tab\there")"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "text=\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {std::string("\x00\xff\x10", 3), "hex=00ff10"},
      {"\xc3", "hex=c3"},
      {"ok\xed\xa0\x80", "hex=6f6beda080"},  // an encoded surrogate is not UTF-8
  };
  for (const auto& [bytes, rendering] : cases) EXPECT_EQ(wire_payload_text(bytes), rendering) << bytes;
}

TEST(WirePayloadText, TextIsCutAtTheLimitAfterEscaping) {
  // Exactly 16384 bytes is not cut; one more gives truncated 16384/16385, counts taken after
  // escaping.
  const std::string at_limit(16384, 'x');
  EXPECT_EQ(wire_payload_text(at_limit), "text=\"" + at_limit + "\"");

  EXPECT_EQ(wire_payload_text(at_limit + "y"), "text(truncated 16384/16385)=\"" + at_limit + "\"");

  // 16383 bytes plus a line feed escape to 16385 bytes; the cut keeps the escape's backslash.
  EXPECT_EQ(wire_payload_text(std::string(16383, 'x') + "\n"),
            "text(truncated 16384/16385)=\"" + std::string(16383, 'x') + "\\\\\"");
}

// The header still reads 16384 when fewer bytes are kept, so its first number is the limit.
TEST(WirePayloadText, CutNeverSplitsACharacter) {
  // é occupies offsets 16383 and 16384; the cut moves back before it.
  EXPECT_EQ(wire_payload_text(std::string(16383, 'x') + "\xc3\xa9"),
            "text(truncated 16384/16385)=\"" + std::string(16383, 'x') + "\"");
  // A four-byte character over offsets 16382..16385.
  EXPECT_EQ(wire_payload_text(std::string(16382, 'x') + "\xf0\x9f\x98\x80z"),
            "text(truncated 16384/16387)=\"" + std::string(16382, 'x') + "\"");
}

// Hex counts raw bytes: 16384 kept bytes make 32768 digits, of 20000 in all.
TEST(WirePayloadText, LongBinaryShowsTheFirstBytesInHex) {
  std::string bytes(20000, '\xff');
  bytes[0] = '\x01';
  const std::string rendering = wire_payload_text(bytes);
  const std::string prefix = "hex(truncated 16384/20000)=";
  ASSERT_TRUE(rendering.starts_with(prefix + "01ffff"));
  EXPECT_EQ(rendering.size(), prefix.size() + 32768);

  std::string all_digits;
  for (int i = 0; i < 16384; ++i) all_digits += "fe";
  EXPECT_EQ(wire_payload_text(std::string(16384, '\xfe')), "hex=" + all_digits);
}

}  // namespace
}  // namespace kestrune::dxtrade
