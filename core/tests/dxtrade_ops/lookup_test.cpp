// Symbol search and instrument details: the request, the strict reading of the reply from
// its text, and the error texts of refusals and unreadable replies.
#include <gtest/gtest.h>

#include "fake_dxtrade/rest_routes.h"
#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using broker::SymbolSuggestion;
using fake_dxtrade::FakeReply;

// Every field in order, so a table row shows which ones a reply filled.
SymbolSuggestion suggestion(std::optional<std::string> id, std::optional<std::string> name,
                            std::optional<std::string> description = {}, std::optional<std::string> type = {},
                            std::optional<std::string> exchange = {}, std::optional<double> tick_size = {}) {
  // Aggregate initialisation, so the order here must follow SymbolSuggestion's fields.
  return {std::move(id), std::move(name), std::move(description), std::move(type), std::move(exchange), tick_size};
}

constexpr std::string_view search_path = "/api/suggest/multiasset";
constexpr std::string_view info_path = "/api/instruments/info";

// The query is percent-encoded (space %20, & %26, = %3D), so it cannot add parameters of its own;
// the fixed instrumentTypes and groupBy parameters follow it.
TEST(SearchSymbol, RequestCarriesTheQueryEncoded) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  const auto found = test.broker.search_symbol("A B&groupBy=ALL");
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(*found, (std::vector<SymbolSuggestion>{suggestion("123", "ABC")}));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(
      requests[0].target,
      "/api/suggest/multiasset?text=A%20B%26groupBy%3DALL&instrumentTypes=STOCK&instrumentTypes=ETF&groupBy=NONE");
  // A GET goes without Content-Length header and without body.
  EXPECT_EQ(requests[0].header("Content-Length"), std::nullopt);
  EXPECT_EQ(requests[0].body, "");
  // Search requests carry the connection's tracking id.
  EXPECT_EQ(requests[0].header("X-Atmosphere-tracking-id"), "track");
}

// A case expects the found list when error is null, and that error text otherwise.
struct SearchCase {
  const char* reply;
  std::vector<SymbolSuggestion> found;
  const char* error = nullptr;  // the error text instead
};

// Accepted: an empty object or a root without suggests gives an empty list; a numeric id reads as
// its text ("1.5"), an integer tickSize as 1.0, nulls as absent fields, unknown fields are
// ignored, and an object id becomes JSON text with sorted keys. A root of arrays reads fields by
// position, so ["7","N","D","T","E",0.01] fills all six and [false] gives id "false". Every other
// case must fail with a parse error that names line and column; none yields a partial list.
TEST(SearchSymbol, ReplyIsReadWholeOrNotAtAll) {
  const SearchCase cases[] = {
      {"{}", {}},
      {R"( {"root":{}} )", {}},
      {R"({"root":{"suggests":[]},"total":0})", {}},
      {R"({"root":{"suggests":[{"id":1.5,"name":"X","description":"X Inc","type":"STOCK","exchange":"NYSE",)"
       R"("tickSize":1}]}})",
       {suggestion("1.5", "X", "X Inc", "STOCK", "NYSE", 1.0)}},
      {R"({"root":{"suggests":[{"id":null,"name":"X","extra":[1,{"a":2}],"tickSize":null},)"
       R"({"id":{"b":[true],"a":1}},{"id":"s"}]}})",
       {suggestion({}, "X"), suggestion(R"({"a":1,"b":[true]})", {}), suggestion("s", {})}},
      {R"({"root":[[["7","N","D","T","E",0.01],[false]]]})",
       {suggestion("7", "N", "D", "T", "E", 0.01), suggestion("false", {})}},
      {R"({"root":null})",
       {},
       "HTTP error: search_symbol parse error: invalid type: null, expected struct MultiAssetSuggestResponse at line 1 "
       "column 12"},
      {R"({"root":{"suggests":null}})",
       {},
       "HTTP error: search_symbol parse error: invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"root":{"suggests":[{"name":"A"},{"name":5}]}})",
       {},
       "HTTP error: search_symbol parse error: invalid type: integer `5`, expected a string at line 1 column 43"},
      {R"({"root":{"suggests":[{"name":"A","name":"B"}]}})",
       {},
       "HTTP error: search_symbol parse error: duplicate field `name` at line 1 column 39"},
      {R"({"root":{"suggests":[{"tickSize":"0.01"}]}})",
       {},
       "HTTP error: search_symbol parse error: invalid type: string \"0.01\", expected f64 at line 1 column 39"},
      {R"({"root":[[],1]})",
       {},
       "HTTP error: search_symbol parse error: invalid length 2, expected fewer elements in array at line 1 column 13"},
      {R"({"root":"x"})",
       {},
       "HTTP error: search_symbol parse error: invalid type: string \"x\", expected struct MultiAssetSuggestResponse "
       "at line 1 column 11"},
      {"{\n\"root\":{}} x",
       {},
       "HTTP error: search_symbol parse error: syntax error while parsing value - invalid literal; last read: "
       "'\"root\":{}} x'; expected end of input at line 2 column 12"},
      {"",
       {},
       "HTTP error: search_symbol parse error: syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal at line 1 column 0"},
  };
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  // One broker for all cases; each case replaces the fake's reply before the search.
  for (const auto& [reply, found, error] : cases) {
    fake.reply("GET", std::string(search_path), FakeReply::json(reply));
    StderrCapture quiet;
    const auto result = test.broker.search_symbol("X");
    if (error) {
      ASSERT_FALSE(result) << reply;
      EXPECT_EQ(result.error().kind(), broker::BrokerError::Kind::Http);
      EXPECT_EQ(result.error().text(), error) << reply;
    } else {
      ASSERT_TRUE(result) << reply << ": " << result.error().text();
      EXPECT_EQ(*result, found) << reply;
    }
  }
}

TEST(SearchSymbol, RefusalAndNoReply) {
  fake_dxtrade::FakeDxTrade fake;
  fake.reply("GET", std::string(search_path), FakeReply::json("not here", 404));
  auto test = make_broker(fake);
  StderrCapture quiet;
  const auto refused = test.broker.search_symbol("X");
  ASSERT_FALSE(refused);
  // A refusal's error holds the status and the reply body.
  EXPECT_EQ(refused.error().text(), "HTTP error: search_symbol HTTP 404 not here");

  fake.reply("GET", std::string(search_path), {200, {}, "{}", std::chrono::seconds(30)});
  // A 200 ms timeout against the 30 s delay, so the search gets no reply.
  auto impatient = make_broker(fake, {.request_timeout = std::chrono::milliseconds(200)});
  const auto unanswered = impatient.broker.search_symbol("X");
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error().kind(), broker::BrokerError::Kind::Http);
  // A timeout's detail does not start with the operation's name, unlike a refusal's or a parse
  // error's.
  EXPECT_FALSE(unanswered.error().detail().starts_with("search_symbol")) << unanswered.error().detail();
}

TEST(InstrumentInfo, RequestAndReply) {
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  StderrCapture quiet;
  // The slash is encoded as %2F, and timezoneOffset=-300 and withExDividends=true are always
  // added.
  const auto instrument = test.broker.get_instrument_info("BRK/B");
  ASSERT_TRUE(instrument) << instrument.error().text();
  EXPECT_EQ(instrument->id, "1001");
  EXPECT_EQ(instrument->symbol, "ABC");
  EXPECT_EQ(instrument->instrument_type, "STOCK");
  // additionalFields is read as a map of strings.
  EXPECT_EQ(instrument->additional_fields, (model::TextMap{{"VISION_EASY_TO_BORROW", "true"}}));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/instruments/info?symbol=BRK%2FB&timezoneOffset=-300&withExDividends=true");
}

TEST(InstrumentInfo, ErrorTexts) {
  // A refusal keeps the status and body; a malformed object, a duplicate key and a non-string
  // additionalFields value each fail with line and column.
  const std::pair<FakeReply, std::string> cases[] = {
      {FakeReply::json("boom", 500), "HTTP error: get_instrument_info HTTP 500 boom"},
      {FakeReply::json(R"({"symbol":"ABC",})"),
       "HTTP error: get_instrument_info parse error: syntax error while parsing object key - unexpected '}'; "
       "expected string literal at line 1 column 17"},
      {FakeReply::json(R"({"symbol":"ABC","symbol":"ABD"})"),
       "HTTP error: get_instrument_info parse error: duplicate field `symbol` at line 1 column 24"},
      {FakeReply::json(R"({"additionalFields":{"X":1}})"),
       "HTTP error: get_instrument_info parse error: invalid type: integer `1`, expected a string at line 1 "
       "column 26"},
  };
  fake_dxtrade::FakeDxTrade fake;
  auto test = make_broker(fake);
  for (const auto& [reply, error] : cases) {
    // Each case replaces the reply on the same fake and broker.
    fake.reply("GET", std::string(info_path), reply);
    StderrCapture quiet;
    const auto instrument = test.broker.get_instrument_info("ABC");
    ASSERT_FALSE(instrument) << error;
    EXPECT_EQ(instrument.error().text(), error);
  }
}

}  // namespace
}  // namespace kestrune::dxtrade
