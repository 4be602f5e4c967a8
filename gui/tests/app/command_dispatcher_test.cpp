#include "commands/command_dispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/command_table.h"
#include "dispatcher_fixture.h"

namespace kestrune::app {
namespace {

TEST(CommandTable, HoldsTheTwentyOneCommandsInTheirOrder) {
  const std::vector<std::string_view> expected{"connect",
                                               "disconnect",
                                               "switch_account",
                                               "get_state",
                                               "close_window",
                                               "get_config",
                                               "save_config",
                                               "save_theme",
                                               "search_symbol",
                                               "place_order",
                                               "cancel_order",
                                               "close_position",
                                               "get_hotkeys",
                                               "close_symbol_position",
                                               "subscribe_quotes",
                                               "refresh",
                                               "get_version",
                                               "get_short_locate_destinations",
                                               "request_short_locate",
                                               "accept_short_locate",
                                               "decline_short_locate"};
  std::vector<std::string_view> names;
  for (const auto& entry : commands::command_table()) names.push_back(entry.name);
  EXPECT_EQ(names, expected);
}

using Dispatcher = DispatcherFixture;

TEST_F(Dispatcher, GetVersionIsAnsweredBeforeDispatchReturnsWithoutATask) {
  EXPECT_TRUE(call("get_version", "not even JSON"));
  ASSERT_EQ(replies.replies().size(), 1u);
  EXPECT_EQ(replies.replies()[0].outcome, CommandOutcome("\"0.9.360 (6059ce93)\""));
  EXPECT_EQ(runtime.thread_count(), 0u);
}

TEST_F(Dispatcher, NamesOutsideTheTableAreNotFound) {
  for (const std::string name : {"Get_state", "get_state ", "get_states", "", "plugin:event|listen"}) {
    SCOPED_TRACE(name);
    const std::size_t before = replies.replies().size();
    EXPECT_FALSE(call(name));
    ASSERT_EQ(replies.replies().size(), before + 1);  // answered at once
    EXPECT_EQ(replies.replies()[before].outcome,
              CommandOutcome(std::unexpected("Command not found: \"" + name + "\"")));
  }
  EXPECT_EQ(runtime.thread_count(), 0u);
}

TEST_F(Dispatcher, CommandsRunAtOnceAndReplyInTheOrderTheyFinish) {
  gui->state.with([&](std::optional<state::AppState>&) {
    // get_state waits for the state lock the test holds; the others must not wait for it.
    EXPECT_TRUE(call("get_state"));
    EXPECT_TRUE(call("close_window"));
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_TRUE(call("get_version"));
    EXPECT_EQ(replies.tags(), (std::vector<std::string>{"close_window", "get_version"}));
  });
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.tags(), (std::vector<std::string>{"close_window", "get_version", "get_state"}));
}

TEST_F(Dispatcher, AnExceptionInACommandBecomesATaskJoinError) {
  app->fail_window_lookups();
  EXPECT_EQ(
      outcome_of("close_window"),
      CommandOutcome(std::unexpected("Task join error: the job failed with an exception: window table unavailable")));
}

struct ArgumentCase {
  const char* command;
  const char* args;
  const char* reply_error;
};

// Without a broker, "Not connected" shows a call whose arguments were accepted.
TEST_F(Dispatcher, DecodesArgumentsByTheTable) {
  const ArgumentCase cases[] = {
      {"place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":100,"tif":"DAY"})",
       "Not connected"},
      {"place_order",
       R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":1.5,"price":null,"tif":"DAY","extra":[1]})",
       "Not connected"},
      {"place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":"5","tif":"DAY"})",
       "Invalid argument \"quantity\" of command place_order: expected a number, found a string"},
      {"place_order", R"({"side":"BUY","quantity":"5"})", "Missing argument \"symbol\" of command place_order"},
      {"place_order", R"({"symbol":null,"side":"BUY"})",
       "Invalid argument \"symbol\" of command place_order: expected a string, found null"},
      {"place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":1,"price":"150","tif":"DAY"})",
       "Invalid argument \"price\" of command place_order: expected a number, found a string"},
      {"place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":1e400})",
       "Invalid arguments of command place_order: number overflow parsing '1e400' at line 1 column 66"},
      {"request_short_locate", R"({"symbol":"GME","quantity":100,"destination":"X"})", "Not connected"},
      {"request_short_locate", R"({"symbol":"GME","quantity":-9223372036854775808,"destination":"X"})",
       "Not connected"},
      {"request_short_locate", R"({"symbol":"GME","quantity":100.0,"destination":"X"})",
       "Invalid argument \"quantity\" of command request_short_locate: expected a whole number, found the number "
       "100.0"},
      {"request_short_locate", R"({"symbol":"GME","quantity":1e3,"destination":"X"})",
       "Invalid argument \"quantity\" of command request_short_locate: expected a whole number, found the number "
       "1000.0"},
      {"request_short_locate", R"({"symbol":"GME","quantity":9223372036854775808,"destination":"X"})",
       "Invalid argument \"quantity\" of command request_short_locate: expected a whole number from "
       "-9223372036854775808 to 9223372036854775807, found the number 9223372036854775808"},
      {"subscribe_quotes", R"({"symbols":["AAPL",5]})",
       "Invalid argument \"symbols\" of command subscribe_quotes: expected a string at index 1, found the number 5"},
      {"subscribe_quotes", R"({"symbols":"AAPL"})",
       "Invalid argument \"symbols\" of command subscribe_quotes: expected an array of strings, found a string"},
      {"save_config", R"({"config":[]})",
       "Invalid argument \"config\" of command save_config: invalid type: sequence, expected struct ConfigPayload at "
       "line 1 column 11"},
      {"close_symbol_position", R"({"symbol":"AAPL","fraction":true})",
       "Invalid argument \"fraction\" of command close_symbol_position: expected a number, found a boolean"},
      {"accept_short_locate", "{}", "Missing argument \"locateId\" of command accept_short_locate"},
      {"get_state", "[]", "Invalid arguments of command get_state: expected an object, found an array"},
      {"refresh", "{",
       "Invalid arguments of command refresh: syntax error while parsing object key - unexpected end of input; "
       "expected string literal at line 1 column 1"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.command) + " " + row.args);
    const CommandOutcome outcome = outcome_of(row.command, row.args);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), row.reply_error);
  }
}

}  // namespace
}  // namespace kestrune::app
