/*
 * Tests the short-locate commands through the dispatcher with a FakeBroker. The destinations come
 * from the held application state and need no broker, while request, accept and decline answer
 * "Not connected" until connect() stores the broker in GuiState. Once connected, each request
 * reaches the broker with only the symbol upper-cased, and a broker error or a thrown exception
 * comes back as the command's error text.
 */
#include <gtest/gtest.h>

#include "locates/short_locate_commands.h"
#include "trading_fixture.h"

namespace kestrune::app {
namespace {

using ShortLocate = TradingFixture;

TEST_F(ShortLocate, DestinationsComeFromTheLastStateWithoutABroker) {
  // With no state held yet, the reply is an empty JSON array rather than an error.
  EXPECT_EQ(outcome_of("get_short_locate_destinations"), CommandOutcome("[]"));
  hold({});
  // The destination with a quotation mark checks that the reply escapes it in JSON.
  gui->state.with([](std::optional<state::AppState>& held) { held->short_locate_destinations = {"LOCX", "A\"B"}; });
  EXPECT_EQ(outcome_of("get_short_locate_destinations"), CommandOutcome(R"(["LOCX","A\"B"])"));
}

TEST_F(ShortLocate, RequestsNeedABroker) {
  EXPECT_EQ(outcome_of("request_short_locate", R"({"symbol":"gme","quantity":100,"destination":"LOCX"})"),
            CommandOutcome(std::unexpected("Not connected")));
  EXPECT_EQ(outcome_of("accept_short_locate", R"({"locateId":"L1"})"),
            CommandOutcome(std::unexpected("Not connected")));
  EXPECT_EQ(outcome_of("decline_short_locate", R"({"locateId":"L1"})"),
            CommandOutcome(std::unexpected("Not connected")));
}

TEST_F(ShortLocate, PassesRequestsOnAndAnswersNull) {
  connect();
  // Quantity 0 and a lower-case destination are passed on unchanged, so no range or case rule
  // applies to them here.
  EXPECT_EQ(outcome_of("request_short_locate", R"({"symbol":"gme","quantity":0,"destination":"locx"})"),
            CommandOutcome("null"));
  // The leading space survives into the call; only the letters change case.
  EXPECT_EQ(outcome_of("request_short_locate", R"({"symbol":" gme","quantity":-5,"destination":"LOCX"})"),
            CommandOutcome("null"));
  EXPECT_EQ(outcome_of("accept_short_locate", R"({"locateId":"unknown-1"})"), CommandOutcome("null"));
  EXPECT_EQ(outcome_of("decline_short_locate", R"({"locateId":"unknown-2"})"), CommandOutcome("null"));
  // The fake records one line per call, in call order, with the arguments the broker saw.
  EXPECT_EQ(broker->calls(), (std::vector<std::string>{
                                 R"(request_short_locate("GME", 0, "locx"))",
                                 R"(request_short_locate(" GME", -5, "LOCX"))",
                                 R"(accept_short_locate("unknown-1"))",
                                 R"(decline_short_locate("unknown-2"))",
                             }));
}

TEST_F(ShortLocate, UpperCasesTheSymbolWithTheFullMapping) {
  connect();
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},                // ß becomes two letters
      {"\xC4\xB1sctr", "ISCTR"},  // a Turkish dotless ı becomes a plain I
      {"\xEF\xAC\x80", "FF"},     // one ligature, two letters
      {"brk.b", "BRK.B"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.typed);
    // Every case sends one request, so calls().back() is the call this row made.
    ASSERT_EQ(outcome_of("request_short_locate",
                         R"({"symbol":")" + std::string(row.typed) + R"(","quantity":1,"destination":"D"})"),
              CommandOutcome("null"));
    EXPECT_EQ(broker->calls().back(), R"(request_short_locate(")" + std::string(row.sent) + R"(", 1, "D"))");
  }
}

TEST_F(ShortLocate, ABrokersRefusalIsTheReplyUnchanged) {
  connect();
  // The same scripted error is used for all three commands, so each reply must carry the same
  // text.
  const auto unsupported = broker::BrokerError::http("Short locate not supported");
  broker->script().request_short_locate.then(std::unexpected(unsupported));
  broker->script().accept_short_locate.then(std::unexpected(unsupported));
  broker->script().decline_short_locate.then(std::unexpected(unsupported));
  // The reply is the error's text, which puts "HTTP error: " before the message.
  const std::string expected = "HTTP error: Short locate not supported";
  EXPECT_EQ(outcome_of("request_short_locate", R"({"symbol":"GME","quantity":1,"destination":"D"})"),
            CommandOutcome(std::unexpected(expected)));
  EXPECT_EQ(outcome_of("accept_short_locate", R"({"locateId":"L1"})"), CommandOutcome(std::unexpected(expected)));
  EXPECT_EQ(outcome_of("decline_short_locate", R"({"locateId":"L1"})"), CommandOutcome(std::unexpected(expected)));

  // throw_from makes the fake throw instead of returning; the exception reaches the reply wrapped
  // in the task-join text.
  broker->throw_from("decline_short_locate", "gone");
  EXPECT_EQ(outcome_of("decline_short_locate", R"({"locateId":"L1"})"),
            CommandOutcome(std::unexpected("Task join error: the job failed with an exception: gone")));
}

}  // namespace
}  // namespace kestrune::app
