/*
 * Tests search_symbol, which looks for the upper-cased query in the held instruments before asking
 * the broker. A local pass tries an exact symbol match first, then a prefix match, and a local hit
 * needs no broker. Without a hit it tries the broker's suggestions, then its instrument details as
 * a last fallback. Replies carry symbol and description, and borrow_status where the instrument's
 * fields allow one. Direct calls to lookup::search_symbol write "[search]" lines to a sink,
 * tracing each step. borrow_status_of and subscribe_quotes are tested here too.
 */
#include "lookup/search_symbol.h"

#include <gtest/gtest.h>

#include "lookup/borrow_status.h"
#include "text/debug_text.h"
#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using SearchSymbol = TradingFixture;

// A suggestion with only its name and description set.
broker::SymbolSuggestion suggestion(std::string name, std::string description) {
  broker::SymbolSuggestion match;
  match.name = std::move(name);
  match.description = std::move(description);
  return match;
}

std::string query(const std::string& text) { return R"({"query":")" + text + R"("})"; }

TEST_F(SearchSymbol, FindsAnExactSymbolBeforeAPrefixWithoutAskingTheBroker) {
  // Each row: held instruments, the query, and the symbol expected. An exact match anywhere beats
  // an earlier prefix match, otherwise the first prefix in list order wins ("aa" gives AAL). An
  // instrument without a symbol is skipped, and an empty query is a prefix of any symbol.
  const struct {
    std::vector<model::Instrument> instruments;
    const char* query;
    const char* symbol;
  } cases[] = {
      {{instrument("AAPL.X"), instrument("AAPL")}, "aapl", "AAPL"},
      {{instrument("AAL"), instrument("AAPL")}, "aa", "AAL"},
      // Stored symbols are compared unchanged in the first pass, upper-cased in the second.
      {{instrument("AAPL.X"), instrument("aapl")}, "aapl", "AAPL.X"},
      {{instrument("msft")}, "MS", "msft"},
      {{instrument(std::nullopt), instrument("ZZZ"), instrument("AAA")}, "", "ZZZ"},
      {{instrument("STRASSE"), instrument("STRA\xC3\x9F"
                                          "E")},
       "stra\xC3\x9F"
       "e",
       "STRASSE"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.query);
    hold({}, row.instruments);
    // The expected description is the symbol followed by " Inc.", as the fixture's instruments
    // carry it.
    EXPECT_EQ(outcome_of("search_symbol", query(row.query)),
              CommandOutcome(R"({"symbol":")" + std::string(row.symbol) + R"(","description":")" + row.symbol +
                             R"( Inc."})"));
  }
  // No broker is connected: a local hit needs none.
  EXPECT_TRUE(broker->calls().empty());
}

TEST_F(SearchSymbol, WithoutALocalHitOrABrokerItIsNotConnected) {
  // A miss with no broker answers "Not connected", both with nothing held and with a held
  // instrument that does not match.
  EXPECT_EQ(outcome_of("search_symbol", query("aapl")), CommandOutcome(std::unexpected("Not connected")));
  hold({}, {instrument("MSFT")});
  EXPECT_EQ(outcome_of("search_symbol", query("aapl")), CommandOutcome(std::unexpected("Not connected")));
}

TEST_F(SearchSymbol, ChoosesTheSuggestionNamedLikeTheKeyElseTheFirst) {
  connect();
  // The first suggestion named exactly like the upper-cased key wins, so "Apple Inc." beats both
  // "Apple London" and the later "second".
  broker->script().search_symbol.then(std::vector{suggestion("AAPL.L", "Apple London"),
                                                  suggestion("AAPL", "Apple Inc."), suggestion("AAPL", "second")});
  EXPECT_EQ(outcome_of("search_symbol", query("aapl")),
            CommandOutcome(R"({"symbol":"AAPL","description":"Apple Inc."})"));
  // With no name match the first suggestion wins, even when an empty one follows it.
  broker->script().search_symbol.then(std::vector{suggestion("AAPL.L", "Apple London"), broker::SymbolSuggestion{}});
  EXPECT_EQ(outcome_of("search_symbol", query("aapl")),
            CommandOutcome(R"({"symbol":"AAPL.L","description":"Apple London"})"));
  broker->script().search_symbol.then(std::vector{broker::SymbolSuggestion{}});
  // A lone empty suggestion gives empty strings, not null.
  EXPECT_EQ(outcome_of("search_symbol", query("x")), CommandOutcome(R"({"symbol":"","description":""})"));
  // Every broker call carries the upper-cased query.
  EXPECT_EQ(broker->calls(), (std::vector<std::string>{R"(search_symbol("AAPL"))", R"(search_symbol("AAPL"))",
                                                       R"(search_symbol("X"))"}));
}

TEST_F(SearchSymbol, FallsBackToTheInstrumentDetailsAndAnswersNullWhenTheyFailToo) {
  connect();
  broker->script().search_symbol.then(std::unexpected(broker::BrokerError::http("suggest down")));
  // The suggestion search fails and no details are scripted, so the details call fails too and the
  // reply is null rather than an error.
  EXPECT_EQ(outcome_of("search_symbol", query("gme")), CommandOutcome("null"));

  // An empty search: the details answer, whatever symbol they carry.
  broker->script().get_instrument_info.then(instrument("GME.N", "3", model::TextMap{{"EASY_TO_BORROW", "false"}}));
  EXPECT_EQ(outcome_of("search_symbol", query("gme")),
            CommandOutcome(R"({"symbol":"GME.N","description":"GME.N Inc.","borrow_status":"HTB"})"));
  EXPECT_EQ(broker->calls(), (std::vector<std::string>{R"(search_symbol("GME"))", R"(get_instrument_info("GME"))",
                                                       R"(search_symbol("GME"))", R"(get_instrument_info("GME"))"}));

  // A throw from the details job is reported as a Task join error, not as null.
  broker->throw_from("get_instrument_info", "gone");
  EXPECT_EQ(outcome_of("search_symbol", query("gme")),
            CommandOutcome(std::unexpected("Task join error: the job failed with an exception: gone")));
}

TEST_F(SearchSymbol, WritesWhatItTriedWhileDebugging) {
  // A local hit: the "true" value gives "ETB", and the log prints the fields with the quote
  // escaped.
  hold({}, {instrument("AAPL", "7", model::TextMap{{"VISION_EASY_TO_BORROW", "true"}, {"note", "a\"b"}})});
  LineLog local;
  EXPECT_EQ(lookup::search_symbol(context, {.query = "aap"}, local.sink()),
            CommandOutcome(R"({"symbol":"AAPL","description":"AAPL Inc.","borrow_status":"ETB"})"));
  EXPECT_EQ(local.lines(),
            (std::vector<std::string>{
                "[search] looking for 'AAP' in 1 local instruments",
                R"([search] found locally: Some("AAPL") additionalFields=Some({"VISION_EASY_TO_BORROW": "true", )"
                R"("note": "a\"b"}))"}));

  connect();
  broker->script().search_symbol.then(std::unexpected(broker::BrokerError::http("suggest down")));
  broker->script().get_instrument_info.then(instrument("MSFT"));
  // The scripted replies are used in call order. The "msft" search takes the failing suggestion
  // search and the MSFT details. The "tsla" search takes the empty list, then finds no details and
  // answers null. The "gme" search takes the last list.
  broker->script().search_symbol.then(std::vector<broker::SymbolSuggestion>{});
  broker->script().search_symbol.then(std::vector{suggestion("GME", "GameStop")});
  LineLog remote;
  EXPECT_TRUE(lookup::search_symbol(context, {.query = "msft"}, remote.sink()));
  EXPECT_EQ(lookup::search_symbol(context, {.query = "tsla"}, remote.sink()), CommandOutcome("null"));
  // With no state held, the "gme" search writes no local lines and goes straight to the broker, as
  // the last log line shows.
  gui->state.store(std::nullopt);
  EXPECT_TRUE(lookup::search_symbol(context, {.query = "gme"}, remote.sink()));
  EXPECT_EQ(remote.lines(), (std::vector<std::string>{
                                "[search] looking for 'MSFT' in 1 local instruments",
                                "[search] not found locally, falling back to REST",
                                "[search] /api/suggest failed: HTTP error: suggest down, trying /api/instruments/info",
                                R"([search] REST instruments/info found: Some("MSFT") additionalFields=None)",
                                "[search] looking for 'TSLA' in 1 local instruments",
                                "[search] not found locally, falling back to REST",
                                "[search] /api/suggest returned empty for 'TSLA'",
                                "[search] REST get_instrument_info failed: HTTP error: fake: no instrument scripted",
                                R"([search] /api/suggest found: Some("GME"))",
                            }));
}

// The first key containing EASY_TO_BORROW, matched case-sensitively, decides. Exactly "true" gives
// ETB and any other value HTB. With no such key, or no map at all, there is no status.
TEST(BorrowStatus, TheFirstKeyHoldingEasyToBorrowDecides) {
  const struct {
    std::optional<model::TextMap> fields;
    std::optional<std::string> status;
  } cases[] = {
      {model::TextMap{{"VISION_EASY_TO_BORROW", "true"}}, "ETB"},
      {model::TextMap{{"VELOCITY_EASY_TO_BORROW", "false"}}, "HTB"},
      {model::TextMap{{"EASY_TO_BORROW", "TRUE"}}, "HTB"},
      {model::TextMap{{"EASY_TO_BORROW", " true"}}, "HTB"},
      {model::TextMap{{"EASY_TO_BORROW", ""}}, "HTB"},
      {model::TextMap{{"EASY_TO_BORROW_X", "true"}}, "ETB"},
      {model::TextMap{{"A_EASY_TO_BORROW", "false"}, {"B_EASY_TO_BORROW", "true"}}, "HTB"},
      {model::TextMap{{"easy_to_borrow", "true"}}, std::nullopt},
      {model::TextMap{{"SHORTABLE", "true"}}, std::nullopt},
      {model::TextMap{}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(lookup::borrow_status_of(row.fields), row.status) << text::debug_text(row.fields);
  }
}

// The list reaches the broker unchanged: empty, padded, lower-case or repeated. Before connect()
// the answer is "Not connected".
TEST_F(SearchSymbol, SubscribesTheListExactlyAsReceived) {
  EXPECT_EQ(outcome_of("subscribe_quotes", R"({"symbols":["AAPL"]})"),
            CommandOutcome(std::unexpected("Not connected")));
  connect();
  EXPECT_EQ(outcome_of("subscribe_quotes", R"({"symbols":[]})"), CommandOutcome("null"));
  EXPECT_EQ(outcome_of("subscribe_quotes", R"({"symbols":["msft"," A ","msft"]})"), CommandOutcome("null"));
  broker->script().subscribe_quotes.then(std::unexpected(broker::BrokerError::websocket("closed")));
  // A broker error takes the prefix "Subscribe failed: ".
  EXPECT_EQ(outcome_of("subscribe_quotes", R"({"symbols":["AAPL"]})"),
            CommandOutcome(std::unexpected("Subscribe failed: WebSocket error: closed")));
  EXPECT_EQ(broker->calls(),
            (std::vector<std::string>{R"(subscribe_quotes([]))", R"(subscribe_quotes(["msft", " A ", "msft"]))",
                                      R"(subscribe_quotes(["AAPL"]))"}));
}

}  // namespace
}  // namespace kestrune::app
