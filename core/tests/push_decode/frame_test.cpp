/*
 * Checks how a raw socket frame is split into pieces, how pieces become envelopes and messages,
 * and how PushFrameStream carries a message cut by a frame boundary into later frames.
 * parse_ws_frame returns the tracking id, the messages in order and any unfinished tail.
 * split_length_prefixed cuts on decimal lengths counted in UTF-16 units, and read_ws_envelope
 * accepts an object or a short array. The stream tests feed a text cut at many points and expect
 * the same messages. An unfinished message past the limit is dropped with a diagnostic line.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dxtrade/push/length_prefixed.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/push/ws_envelope.h"
#include "dxtrade/push/ws_frame.h"
#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using testing::atmo;
using testing::nested_arrays;

// A well-formed identifier, used as the tracking id in the handshake and bare-id frames.
const std::string uuid = "0f8b6c1e-3d2a-4b5c-9e7f-a1b2c3d4e5f6";
const std::string env_a = R"({"type":"T_A","body":{"n":1}})";
// Has a numeric accountId and an array body, so the batching rows mix two envelope shapes.
const std::string env_b = R"({"type":"T_B","accountId":7,"body":[1,2]})";

// One frame, its expected tracking id and its expected labels. The name is printed when a row
// fails.
struct FrameCase {
  const char* name;
  std::string frame;
  std::optional<std::string> tracking_id;
  std::vector<std::string> labels;  // message labels in order; unknown types label as themselves
};

// Unknown types label as the type text itself, so these labels are the envelope type names.
std::vector<std::string> labels_of(const ParsedFrame& frame) {
  std::vector<std::string> labels;
  for (const auto& message : frame.messages) labels.emplace_back(message_label(message));
  return labels;
}

TEST(ParseWsFrame, SplitsPiecesAndFindsTheTrackingId) {
  // A wrong length prefix falls back to cutting at '|', so an envelope survives unless a '|' sits
  // inside one of its strings. A 36-character identifier in either case is a tracking id, but 36
  // digits read as a length and a 'g' rules it out. Only the first identifier is kept, and pieces
  // that are not envelopes are skipped. Nesting of 128 levels is kept and 129 dropped. Whitespace
  // may surround an envelope, but a byte order mark, a zero byte or a form feed drops it.
  const std::vector<FrameCase> cases = {
      {"prefix and one envelope", atmo(env_a), std::nullopt, {"T_A"}},
      {"a wrong prefix still yields the envelope", "5|" + env_a, std::nullopt, {"T_A"}},
      {"handshake frame", atmo(uuid + "|60000|X|"), uuid, {}},
      {"handshake frame batched with an envelope", atmo(uuid + "|60000|X|") + atmo(env_a), uuid, {"T_A"}},
      {"bare tracking id", uuid, uuid, {}},
      {"tracking id then a prefixed envelope", uuid + "|" + atmo(env_a), uuid, {"T_A"}},
      {"upper-case tracking id", "0F8B6C1E-3D2A-4B5C-9E7F-A1B2C3D4E5F6", "0F8B6C1E-3D2A-4B5C-9E7F-A1B2C3D4E5F6", {}},
      {"heartbeat padding", "1|X", std::nullopt, {}},
      {"empty frame", "", std::nullopt, {}},
      {"prefix alone", "5|", std::nullopt, {}},
      {"a message cut by the end of the frame keeps those before it", atmo(env_a) + "30|{\"ty", std::nullopt, {"T_A"}},
      {"two envelopes batched", atmo(env_a) + atmo(env_b), std::nullopt, {"T_A", "T_B"}},
      {"batched with a wrong first prefix: the first is lost", "3|" + env_a + atmo(env_b), std::nullopt, {"T_B"}},
      {"'|' inside a string", atmo(R"({"type":"T_A","body":"a|b"})"), std::nullopt, {"T_A"}},
      {"'|' inside a string under a wrong prefix is lost", R"(9|{"type":"T_A","body":"a|b"})", std::nullopt, {}},
      {"two-byte and astral characters count in UTF-16 units",
       atmo(R"({"type":"T_A","body":"é😀|"})") + atmo(env_b),
       std::nullopt,
       {"T_A", "T_B"}},
      {"lengths counted in bytes fall back to cutting at '|'",
       "29|" + std::string(R"({"type":"T_A","body":"😀|"})") + atmo(env_b),
       std::nullopt,
       {"T_B"}},
      {"36 digits are a prefix", std::string(36, '7') + "|" + env_a, std::nullopt, {"T_A"}},
      {"36 characters with a 'g' are no tracking id", "g" + uuid.substr(1) + "|" + env_a, std::nullopt, {"T_A"}},
      {"a second identifier is dropped", uuid + "|" + "aaaaaaaa-3d2a-4b5c-9e7f-a1b2c3d4e5f6", uuid, {}},
      {"pieces that are not envelopes are skipped",
       "X|" + env_a + "|[]|null|\"T\"|" + env_b,
       std::nullopt,
       {"T_A", "T_B"}},
      {"nesting 128 deep is kept", R"({"type":"T_A","body":)" + nested_arrays(127) + "}", std::nullopt, {"T_A"}},
      {"nesting 129 deep is dropped", R"({"type":"T_A","body":)" + nested_arrays(128) + "}", std::nullopt, {}},
      {"JSON's whitespace may surround an envelope",
       atmo(" \t\n" + env_a + "\r\n") + atmo(env_b),
       std::nullopt,
       {"T_A", "T_B"}},
      {"a byte order mark before an envelope drops it",
       atmo("\xEF\xBB\xBF" + env_a) + atmo(env_b),
       std::nullopt,
       {"T_B"}},
      {"a zero byte after an envelope drops it", atmo(env_a + '\0') + atmo(env_b), std::nullopt, {"T_B"}},
      {"a form feed after an envelope drops it", atmo(env_a + '\f') + atmo(env_b), std::nullopt, {"T_B"}},
  };
  for (const auto& c : cases) {
    const ParsedFrame frame = parse_ws_frame(c.frame);
    // Each check streams the row's name, so a failure points to its row.
    EXPECT_EQ(frame.tracking_id, c.tracking_id) << c.name;
    EXPECT_EQ(labels_of(frame), c.labels) << c.name;
  }
}

TEST(ParseWsFrame, EnvelopeForms) {
  struct EnvelopeCase {
    std::string piece;
    std::optional<std::string> expected;  // "type accountId body" as JSON texts, or not an envelope
  };
  // The expected text is type, accountId and body dumped as JSON, with null for a missing member.
  // A repeated envelope key, a non-string type, trailing text, a second value, a byte order mark
  // or a zero byte make the piece no envelope. A repeated key inside the body keeps its last
  // value, and the array form takes one to three elements.
  const std::vector<EnvelopeCase> cases = {
      {R"({"type":"A","accountId":"X1","body":{"k":[1]}})", R"(A "X1" {"k":[1]})"},
      {R"({"type":"A","accountId":12345})", "A 12345 null"},
      {R"( {"extra":[1,{"type":2}],"type":"A"} )", "A null null"},
      {R"(["A"])", "A null null"},
      {R"(["A",null,{"b":1}])", R"(A null {"b":1})"},
      {R"([])", std::nullopt},
      {R"(["A",1,2,3])", std::nullopt},
      {R"([5])", std::nullopt},
      {R"({"accountId":1,"body":2})", std::nullopt},
      {R"({"type":5})", std::nullopt},
      {R"({"type":null})", std::nullopt},
      {R"({"type":"A","type":"B"})", std::nullopt},
      {R"({"type":"A","body":1,"body":2})", std::nullopt},
      {R"({"type":"A","accountId":1,"accountId":1})", std::nullopt},
      {R"({"type":"A","body":{"k":1,"k":2}})", R"(A null {"k":2})"},
      {R"({"type":"A"} x)", std::nullopt},
      {"\t\r\n {\"type\":\"A\"} \t\r\n", "A null null"},
      {"\xEF\xBB\xBF{\"type\":\"A\"}", std::nullopt},
      {std::string("{\"type\":\"A\"}\0", 13), std::nullopt},
      {std::string("{\"type\":\"A\"}\0x", 14), std::nullopt},
      {R"({"type":"A"}{})", std::nullopt},
      {R"("A")", std::nullopt},
      {"null", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto envelope = read_ws_envelope(c.piece);
    std::optional<std::string> got;
    // account_id and body are JSON values, so dump() gives their compact text, for example 12345
    // and null.
    if (envelope) got = envelope->type + " " + envelope->account_id.dump() + " " + envelope->body.dump();
    EXPECT_EQ(got, c.expected) << c.piece;
  }
}

TEST(SplitLengthPrefixed, RequiresExactRunsOfUtf16Lengths) {
  struct SplitCase {
    std::string frame;
    std::vector<std::string_view> messages;
    std::string_view unfinished;
  };
  // Each row lists the whole messages cut out and the text left unfinished for the next frame. A
  // length counts UTF-16 units, so é is 1 unit in 2 bytes and 😀 is 2 units in 4 bytes. Leading
  // zeros are allowed up to nine digits.
  const std::vector<SplitCase> cases = {
      {"3|abc2|de", {"abc", "de"}, ""},
      {"0|1|x", {"", "x"}, ""},
      {"1|é", {"é"}, ""},            // 2 bytes, 1 unit
      {"2|😀3|a😀", {"😀", "a😀"}, ""},  // 4 bytes, 2 units
      {"000000003|abc", {"abc"}, ""},
      {"3|ab", {}, "3|ab"},  // the next frame completes it
      {"5|", {}, "5|"},
      {"1|a3|bc", {"a"}, "3|bc"},
      {"1|a12", {"a"}, "12"},  // cut inside the length, after a message
      {"1|a2|é", {"a"}, "2|é"},
  };
  for (const auto& c : cases) {
    const auto split = split_length_prefixed(c.frame);
    ASSERT_TRUE(split) << c.frame;
    EXPECT_EQ(split->messages, c.messages) << c.frame;
    EXPECT_EQ(split->unfinished, c.unfinished) << c.frame;
  }
  // A frame is refused for no digits, no separator, a ten-digit length, a length ending inside a
  // surrogate pair, or bytes that are not UTF-8. "12" alone fails, while "1|a12" keeps "12" as
  // unfinished because a message comes before it.
  const std::vector<std::string> malformed = {
      "",                // nothing to split
      "12",              // digits alone, with no message before them
      "2|abc",           // too long for one run, and "c" is no prefix
      "1|😀",             // would split a surrogate pair
      "|abc",            // no digits
      "3abc",            // no separator
      "0000000003|abc",  // ten digits
      "1|a0000000003",   // ten digits at the end
      "3|ab\xff",        // not UTF-8
      "x1|a",
  };
  for (const auto& frame : malformed) EXPECT_EQ(split_length_prefixed(frame), std::nullopt) << frame;
}

TEST(ParseWsFrame, KeepsTheCompleteMessagesOfAFrameThatEndsInsideOne) {
  const std::string rest = atmo(env_b);
  // The frame is atmo(env_a) in full, then the first 9 bytes of atmo(env_b). T_A is kept, and
  // those 9 bytes come back as the unfinished tail.
  const ParsedFrame frame = parse_ws_frame(atmo(env_a) + rest.substr(0, 9));
  EXPECT_EQ(labels_of(frame), std::vector<std::string>{"T_A"});
  EXPECT_EQ(frame.unfinished, rest.substr(0, 9));
}

// The frames of one socket: a message cut by the end of a frame is completed from the
// frames after it, wherever the cut falls.
TEST(PushFrameStream, CompletesAMessageFromTheNextFrames) {
  const std::string first = atmo(env_a);
  const std::string second = atmo(R"({"type":"T_B","body":"é😀|x"})");
  const std::string text = first + second + atmo(env_b);
  // The cut runs over each byte position inside the second message, so cuts land in its length
  // prefix, in its envelope and beside its multi-byte characters.
  for (std::size_t cut = first.size() + 1; cut < first.size() + second.size(); ++cut) {
    // A byte whose top bits are 10 is a UTF-8 continuation byte. A cut there would split a
    // character between frames, so those positions are skipped.
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;  // frames hold whole characters
    // A fresh stream for each cut keeps one cut's leftover from reaching the next.
    PushFrameStream stream;
    std::vector<std::string> labels = labels_of(stream.read(text.substr(0, cut)));
    for (auto& label : labels_of(stream.read(text.substr(cut)))) labels.push_back(std::move(label));
    // Whatever the cut, the three messages come out once each and in order.
    EXPECT_EQ(labels, (std::vector<std::string>{"T_A", "T_B", "T_B"})) << "cut at " << cut;
  }

  // The second message is fed in three frames: bytes 0 to 3, bytes 4 to 11, then the rest with
  // "1|X" appended. Only the last frame completes it, and the trailing padding adds no message.
  PushFrameStream stream;
  EXPECT_TRUE(stream.read(second.substr(0, 4)).messages.empty());
  EXPECT_TRUE(stream.read(second.substr(4, 8)).messages.empty());
  EXPECT_EQ(labels_of(stream.read(second.substr(12) + "1|X")), std::vector<std::string>{"T_B"});
}

TEST(PushFrameStream, DropsAnUnfinishedMessageBeyondItsLimit) {
  testing::CapturedHooks captured;
  // The stream may hold at most 16 bytes of an unfinished message.
  PushFrameStream stream(16);
  // The tail "40|{\"type\":" is 11 bytes, under the limit, so it is held and no diagnostic is
  // written.
  EXPECT_EQ(stream.read(atmo(env_a) + "40|{\"type\":", captured.hooks).messages.size(), 1u);
  EXPECT_TRUE(captured.diagnostics.empty());
  // Adding the 6 bytes of "\"T_B\"," makes 17 held bytes, past 16. The partial message is dropped
  // with one diagnostic line, and nothing reaches captured.lines.
  EXPECT_TRUE(stream.read("\"T_B\",", captured.hooks).messages.empty());
  EXPECT_EQ(captured.diagnostics, std::vector<std::string>{"[ws/diag] UNFINISHED_MESSAGE_DROPPED bytes=17 limit=16"});
  EXPECT_TRUE(captured.lines.empty());
  // The stream goes on with the next frame as a frame of its own.
  EXPECT_EQ(labels_of(stream.read(atmo(env_b), captured.hooks)), std::vector<std::string>{"T_B"});
}

// Like every "[ws/diag]" line, the drop is written with its time stamp.
TEST(PushFrameStream, TheDropLineCarriesATimeStamp) {
  // With no hooks passed, the diagnostic goes to standard error, which this test captures.
  PushFrameStream stream(16);
  ::testing::internal::CaptureStderr();
  stream.read(atmo(env_a) + "40|{\"type\":");
  stream.read("\"T_B\",");
  const std::string written = ::testing::internal::GetCapturedStderr();
  // The line must start with a bracketed date and time to the millisecond, then carry the same
  // diagnostic text as above, and end with a newline. regex_match needs the whole capture to
  // match, so nothing else may be written.
  EXPECT_TRUE(std::regex_match(written, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )"
                                                   R"(\[ws/diag\] UNFINISHED_MESSAGE_DROPPED bytes=17 limit=16\n)")))
      << written;
}

}  // namespace
}  // namespace kestrune::dxtrade::push
