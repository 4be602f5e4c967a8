/*
 * Tests reading JSON text directly: `read_json_text` reads a record with a member read function,
 * and `parse_json_text` builds a tree. Errors carry " at line L column C". The cases cover
 * repeated keys, positions of type errors, malformed text and stray bytes around the value, a
 * nesting cap, and reporting the first error in written order where the tree reader reports it in
 * key order. A last test checks that both paths give equal results for good input.
 */
#include "model/text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "model/instrument.h"
#include "model/order.h"
#include "model/value_rules.h"
#include "read_outcome.h"
#include "text/debug_text.h"

namespace kestrune::model {
namespace {

// Reads an Instrument from text and renders it through `outcome` as "error: ..." or the record's
// debug text.
std::string instrument_from(std::string_view text) { return outcome(read_json_text(text, &Instrument::read)); }

// A repeated known key fails at the column of the closing quote of the second occurrence. In
// {"symbol":"A","symbol":"B"} the comma sits at column 14 and the second "symbol" spans columns 15
// to 22, hence column 22. The escaped spelling spans 15 to 27 and is still matched as the same
// key.
TEST(TextReader, RepeatedKeys) {
  const struct {
    const char* text;
    const char* expected;  // "error: …", or a piece of the debug text
  } cases[] = {
      {R"({"symbol":"A","symbol":"B"})", "error: duplicate field `symbol` at line 1 column 22"},
      {R"({"symbol":"A","description":"D",)"
       "\n"
       R"( "symbol":null})",
       "error: duplicate field `symbol` at line 2 column 9"},
      // Two keys that both match no field are skipped both times.
      {R"({"x":1,"x":[2],"symbol":"A"})", R"(symbol: Some("A"))"},
      // Inside the map of extra attributes the last value wins.
      {R"({"additionalFields":{"a":"1","b":"2","a":"3"}})", R"(additional_fields: Some({"a": "3", "b": "2"}))"},
      {R"({"additionalFields":{"a":"1"},"additionalFields":{}})",
       "error: duplicate field `additionalFields` at line 1 column 48"},
      // A repeated container value keeps the positions of its replacement.
      {R"({"additionalFields":{"a":"1"},"x":{"a":{}},"x":{"b":"2"}})", R"(additional_fields: Some({"a": "1"}))"},
      // The same key spelled with an escape; the position is still just after its quote.
      {R"({"symbol":"A","sym\u0062ol":"B"})", "error: duplicate field `symbol` at line 1 column 27"},
  };
  // Same split as the tree tests: errors must match exactly, and successes only need to contain
  // the expected piece.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string got = instrument_from(c.text);
    if (std::string_view(c.expected).starts_with("error: ")) {
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_NE(got.find(c.expected), std::string::npos) << got;
    }
  }
}

// Columns point at the last character of a scalar value but at the opening bracket of a sequence.
// In "  \"precision\": 2.0" the 2.0 fills columns 16 to 18, so 18. In the ["n":[1]] row the
// bracket is at column 34. Lines count LF, so a CRLF pair starts one new line.
TEST(TextReader, ErrorsNameTheirPosition) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"{\n  \"precision\": 2.0\n}", "invalid type: floating point `2.0`, expected i32 at line 2 column 18"},
      {R"({"precision":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 23"},
      {R"({"additionalFields":{"k":5}})", "invalid type: integer `5`, expected a string at line 1 column 26"},
      {R"({"additionalFields":{"k":"v","n":[1]}})", "invalid type: sequence, expected a string at line 1 column 34"},
      {R"({"additionalFields":"none"})", R"(invalid type: string "none", expected a map at line 1 column 26)"},
      {R"({"symbol":"A"} )", "ok"},
      {"5", "invalid type: integer `5`, expected struct Instrument at line 1 column 1"},
      {" \n null", "invalid type: null, expected struct Instrument at line 2 column 5"},
      {"false   ", "invalid type: boolean `false`, expected struct Instrument at line 1 column 5"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,true]",
       "invalid length 18, expected fewer elements in array at line 1 column 90"},
      {R"([1,"S",3])", "invalid type: integer `3`, expected a string at line 1 column 8"},
      // An integer beyond 64 bits is a floating point number.
      {R"({"precision":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected i32 at line 1 column 33"},
      {"\r\n{\"additionalFields\":\r\n  {\"k\":true}}",
       "invalid type: boolean `true`, expected a string at line 3 column 11"},
  };
  // On success the row expects "ok". Otherwise it expects the bare message with its position, with
  // no "error: " prefix, since `outcome` is not used here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_json_text(c.text, &Instrument::read);
    EXPECT_EQ(read ? "ok" : read.error().message, c.expected);
  }
}

// Parser messages are checked only by prefix and suffix, so the wording between them may vary.
// Empty text reports column 0. After the value only space, tab, LF and CR are allowed, so form
// feed and vertical tab fail. A zero byte after the value gets its own message. Rows with an
// embedded zero byte use the length-taking std::string constructor so the literal is not cut short
// at that byte.
TEST(TextReader, MalformedText) {
  const struct {
    std::string text;
    std::string starts;
    std::string ends;
  } cases[] = {
      {"", "syntax error while parsing value", " at line 1 column 0"},
      {R"({"symbol":})", "syntax error while parsing value", " at line 1 column 11"},
      {"{} x", "syntax error while parsing value", " at line 1 column 4"},
      {"{}\n{}", "syntax error while parsing value", " at line 2 column 1"},
      {R"({"symbol":"A")", "syntax error while parsing object", " at line 1 column 13"},
      {R"({"pipsSize":1e400})", "number overflow parsing '1e400'", " at line 1 column 17"},
      {"{\"symbol\":\"\xff\"}", "syntax error while parsing value - invalid string", " at line 1 column 12"},
      {R"({"symbol":"\ud800"})", "syntax error while parsing value - invalid string: surrogate",
       " at line 1 column 18"},
      {"{\"symbol\":\"\x01\"}", "syntax error while parsing value - invalid string: control character",
       " at line 1 column 12"},
      {"5 6", "syntax error while parsing value", " at line 1 column 3"},
      {std::string("{\"symbol\":\"\0\"}", 14), "syntax error while parsing value - invalid string: control",
       " at line 1 column 12"},
      {"\xEF\xBB{}", "syntax error while parsing value - invalid BOM", " at line 1 column 3"},
      // Only JSON's four whitespace characters may surround the value.
      {"\xEF\xBB\xBF{\"precision\":2}", "unexpected byte order mark", " at line 1 column 3"},
      {std::string("{\"symbol\":\"A\"}\0", 15), "unexpected zero byte after the value", " at line 1 column 15"},
      {std::string("{\"symbol\":\"A\"}\n\0x", 17), "unexpected zero byte after the value", " at line 2 column 1"},
      {"{}\f", "syntax error while parsing value", " at line 1 column 3"},
      {"\v{}", "syntax error while parsing value", " at line 1 column 1"},
      // The first fault in the text is named, though a deeper nesting follows.
      {"[x" + std::string(200, '['), "syntax error while parsing value", " at line 1 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_json_text(c.text, &Instrument::read);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().message.starts_with(c.starts)) << read.error().message;
    EXPECT_TRUE(read.error().message.ends_with(c.ends)) << read.error().message;
  }
}

// `max_text_depth` nested arrays parse, and one more level fails with "recursion limit exceeded".
// The column 129 in the expected message is tied to the current value of the cap.
TEST(TextReader, NestingDepthIsCapped) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  ASSERT_TRUE(parse_json_text(nested(max_text_depth)));
  const auto too_deep = parse_json_text(nested(max_text_depth + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded at line 1 column 129");
}

// From text, members are read in the order they were written, as the text shows them;
// a tree only knows its keys in byte order.
TEST(TextReader, FirstErrorInDocumentOrder) {
  // The text reader meets "version" first and reports it with a position: "{\"version\":1.0" ends
  // at column 14. The tree reader visits keys in sorted order, so "finalStatus" comes first, and
  // its message carries no position.
  const std::string text = R"({"version":1.0,"finalStatus":"x"})";
  EXPECT_EQ(outcome(read_json_text(text, &Order::read)),
            "error: invalid type: floating point `1.0`, expected i64 at line 1 column 14");
  EXPECT_EQ(outcome(Order::deserialize(nlohmann::json::parse(text))),
            R"(error: invalid type: string "x", expected a boolean)");
}

// For valid text both paths give equal Instruments. The unknown key "legs", with its bad price, is
// skipped by both. The parsed tree equals one built with a different key order, since object
// equality ignores written order.
TEST(TextReader, ReadsWhatATreeReads) {
  const std::string text = R"( {"id":7,"symbol":"AAPL","precision":2,"lotSize":100,"open":true,
      "additionalFields":{"borrow":"EASY"},"legs":[{"price":"x"}]} )";
  const auto from_text = read_json_text(text, &Instrument::read);
  ASSERT_TRUE(from_text) << from_text.error().message;
  EXPECT_EQ(*from_text, Instrument::deserialize(nlohmann::json::parse(text)).value());

  const auto parsed = parse_json_text(R"({"b":[1,{"c":2}],"a":"x"})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->value, nlohmann::json::parse(R"({"a":"x","b":[1,{"c":2}]})"));
}

}  // namespace
}  // namespace kestrune::model
