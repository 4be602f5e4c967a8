// Symbol search, instrument details, the account switch and the operations IBKR does not
// offer, through the IBKR broker against the fake TWS on 127.0.0.1.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "broker_on_fake_tws.h"
#include "ibkr/security_type.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// Cuts the lookup wait to 100ms, so a request the fake leaves unanswered fails with the timeout
// text quickly instead of holding the test.
tws::Settings quick_lookups() {
  auto settings = test_limits();
  settings.lookup_timeout = 100ms;
  return settings;
}

// Codes match exactly: lowercase or padded forms of a known code fall through to Other, and Other
// escapes quotes and newlines inside its quoted text.
TEST(IbkrSecurityType, NamesTheKnownCodesExactlyAndQuotesOthers) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"STK", "Stock"},
      {"OPT", "Option"},
      {"FUT", "Future"},
      {"IND", "Index"},
      {"FOP", "FuturesOption"},
      {"CASH", "ForexPair"},
      {"BAG", "Spread"},
      {"WAR", "Warrant"},
      {"BOND", "Bond"},
      {"CMDTY", "Commodity"},
      {"NEWS", "News"},
      {"FUND", "MutualFund"},
      {"CRYPTO", "Crypto"},
      {"CFD", "CFD"},
      {"XYZ", "Other(\"XYZ\")"},
      {"stk", "Other(\"stk\")"},
      {"STK ", "Other(\"STK \")"},
      {"", "Other(\"\")"},
      {"A\"B\n", "Other(\"A\\\"B\\n\")"},
  };
  // Streaming the code names the failing case, since several rows expect similar Other texts.
  for (const auto& [code, type_text] : cases) EXPECT_EQ(security_type_text(code), type_text) << code;
}

// Every sample gets the NASDAQ primary exchange, yet the expected suggestions carry SMART, so the
// suggestion's exchange does not come from this field.
fake_tws::FakeSymbolSample sample(std::int64_t con_id, std::string symbol, std::string sec_type,
                                  std::string description) {
  fake_tws::FakeSymbolSample row;
  row.con_id = con_id;
  row.symbol = std::move(symbol);
  row.sec_type = std::move(sec_type);
  row.primary_exchange = "NASDAQ";
  row.description = std::move(description);
  return row;
}

// The server version decides whether descriptions reach the broker; the default 176 sends them.
fake_tws::FakeTwsOptions with_samples(int server_version = 176) {
  auto options = two_accounts();
  options.server_version = server_version;
  // The query "aap" picks out the first three rows, both AAPL rows and AAPX, in this order; MSFT
  // is reached only by its own query.
  options.data.symbol_samples = {sample(265598, "AAPL", "STK", "APPLE INC"), sample(416904, "AAPL", "IND", ""),
                                 sample(38708077, "AAPX", "XYZ", "X FUND"), sample(272093, "MSFT", "STK", "MICROSOFT")};
  return options;
}

// Holds the fields every expected suggestion shares: the SMART exchange and no tick size.
broker::SymbolSuggestion suggestion(std::string id, std::string name, std::optional<std::string> description,
                                    std::string type) {
  return {.id = std::move(id),
          .name = std::move(name),
          .description = std::move(description),
          .type = std::move(type),
          .exchange = "Exchange(\"SMART\")",
          .tick_size = std::nullopt};
}

// The empty description of the index row becomes nullopt, and the unknown XYZ type becomes the
// quoted Other text.
TEST(IbkrSearchSymbol, GivesEveryMatchInTwsOrder) {
  BrokerOnFakeTws tws(with_samples());
  EXPECT_EQ(tws.broker->search_symbol("aap"),
            (std::vector<broker::SymbolSuggestion>{suggestion("265598", "AAPL", "APPLE INC", "Stock"),
                                                   suggestion("416904", "AAPL", std::nullopt, "Index"),
                                                   suggestion("38708077", "AAPX", "X FUND", "Other(\"XYZ\")")}));
  // The third field of the first frame the search sent holds the query, still in lowercase.
  EXPECT_EQ(tws.frames("81").at(0).at(2), "aap") << "the query goes unchanged";
  // A query with no match is an empty list, not an error.
  EXPECT_EQ(tws.broker->search_symbol("zzz"), std::vector<broker::SymbolSuggestion>{});
}

// With server version 150 the MICROSOFT description never reaches the broker, so the suggestion
// has none.
TEST(IbkrSearchSymbol, ServersBefore176SendNoDescriptions) {
  BrokerOnFakeTws tws(with_samples(150));
  const auto found = tws.broker->search_symbol("MSFT");
  EXPECT_EQ(found, (std::vector<broker::SymbolSuggestion>{suggestion("272093", "MSFT", std::nullopt, "Stock")}));
}

// Three ways a search fails: no answer within the lookup wait, an error message for the request
// id, and the fake closing the connection.
TEST(IbkrSearchSymbol, ALookupThatFailsCarriesTheClientText) {
  {
    auto options = with_samples();
    options.silent_requests = {81};
    BrokerOnFakeTws tws(options, quick_lookups());
    EXPECT_EQ(tws.broker->search_symbol("AAPL").error().text(),
              "config error: Symbol search failed: timed out waiting for TWS");
  }
  {
    auto options = with_samples();
    options.silent_requests = {81};
    BrokerOnFakeTws tws(options);
    // The search blocks until TWS answers, so it runs on another thread while the test reads the
    // request id from the second field of the sent frame and answers with an error.
    auto found = std::async(std::launch::async, [&] { return tws.broker->search_symbol("AAPL"); });
    const auto request_id = std::stoll(tws.frames("81").at(0).at(1));
    tws.fake.send_to_all(fake_tws::error_message(176, request_id, 321, "Error validating request"));
    EXPECT_EQ(found.get().error().text(),
              "config error: Symbol search failed: TWS error 321: Error validating request");
  }
  {
    auto options = with_samples();
    options.close_on_requests = {81};
    BrokerOnFakeTws tws(options);
    const auto text = tws.broker->search_symbol("AAPL").error().text();
    // Only the prefix is fixed here; the rest of the text comes from the closed connection.
    EXPECT_TRUE(text.starts_with("config error: Symbol search failed: ")) << text;
  }
}

fake_tws::FakeContract contract(std::int64_t con_id, std::string symbol, std::string min_tick, std::string multiplier,
                                std::string long_name, std::string trading_hours) {
  fake_tws::FakeContract row;
  row.con_id = con_id;
  row.symbol = std::move(symbol);
  row.min_tick = std::move(min_tick);
  row.multiplier = std::move(multiplier);
  row.long_name = std::move(long_name);
  row.trading_hours = std::move(trading_hours);
  return row;
}

model::Instrument instrument(std::string id, std::string symbol, std::string description, std::string type,
                             std::string currency) {
  model::Instrument expected;
  expected.id = std::move(id);
  expected.symbol = std::move(symbol);
  expected.description = std::move(description);
  expected.instrument_type = std::move(type);
  expected.currency = std::move(currency);
  return expected;
}

TEST(IbkrInstrumentInfo, BuildsTheInstrumentFromTheFirstEntry) {
  auto options = two_accounts();
  // The huge min tick, the non-numeric multiplier "x" and the empty segments in the trading hours
  // are all ways of giving no value.
  auto index = contract(3, "ODD", "1.7976931348623157E308", "x", "ODD INDEX", ";20240102:0930-1600;;");
  index.sec_type = "IND";
  index.currency = "EUR";
  options.data.contracts = {
      contract(265598, "AAPL", "0.01", "", "APPLE INC", "20240102:0400-20240102:2000;20240103:CLOSED"),
      contract(2, "ZERO", "0", "100", "", ""),
      index,
      contract(4, "NEG", "-0.5", "1e-2", "NEG", "A"),
      contract(10, "DUP", "0.05", "", "FIRST", ""),
      contract(11, "DUP", "0.01", "", "SECOND", ""),
  };
  BrokerOnFakeTws tws(options);

  // The semicolon-separated trading hours come back joined with "; ".
  auto apple = instrument("265598", "AAPL", "APPLE INC", "Stock", "USD");
  apple.price_increment = 0.01;
  apple.trading_hours = "20240102:0400-20240102:2000; 20240103:CLOSED";
  // Min tick "0" gives no price increment; multiplier "100" gives 100; the empty long name stays
  // an empty description. Without an explicit type and currency a contract reads as Stock in USD.
  auto zero = instrument("2", "ZERO", "", "Stock", "USD");
  zero.multiplier = 100;
  auto odd = instrument("3", "ODD", "ODD INDEX", "Index", "EUR");
  // Of ";20240102:0930-1600;;" only the one non-empty segment is kept, and the huge min tick and
  // the multiplier "x" leave both fields unset.
  odd.trading_hours = "20240102:0930-1600";
  // The negative min tick gives no increment, while "1e-2" parses as a multiplier of 0.01 and the
  // hours text "A" is kept as it is.
  auto negative = instrument("4", "NEG", "NEG", "Stock", "USD");
  negative.multiplier = 0.01;
  negative.trading_hours = "A";
  // Two contracts answer "DUP"; only the first, with its 0.05 tick and FIRST name, is used.
  auto first = instrument("10", "DUP", "FIRST", "Stock", "USD");
  first.price_increment = 0.05;
  const std::vector<std::pair<std::string, model::Instrument>> cases{
      {"AAPL", apple}, {"ZERO", zero}, {"ODD", odd}, {"NEG", negative}, {"DUP", first}};
  for (const auto& [symbol, expected] : cases) EXPECT_EQ(tws.broker->get_instrument_info(symbol), expected) << symbol;

  // The US stock contract, the symbol unchanged.
  const auto request = tws.frames("9").at(0);
  EXPECT_EQ(request.at(4), "AAPL");
  EXPECT_EQ(request.at(5), "STK");
  EXPECT_EQ(request.at(10), "SMART");
  EXPECT_EQ(request.at(12), "USD");
}

TEST(IbkrInstrumentInfo, NoContractAndFailedLookupsAreErrors) {
  {
    // The default fake holds no contracts, so the padded lowercase query is answered with error
    // 200.
    BrokerOnFakeTws tws;
    // TWS answers an unknown stock with "no security definition".
    EXPECT_EQ(tws.broker->get_instrument_info(" aapl").error().text(),
              "config error: Contract details failed: TWS error 200: No security definition has been found for the "
              "request");
  }
  auto options = two_accounts();
  options.silent_requests = {9};
  {
    BrokerOnFakeTws tws(options, quick_lookups());
    EXPECT_EQ(tws.broker->get_instrument_info("AAPL").error().text(),
              "config error: Contract details failed: timed out waiting for TWS");
  }
  // Request 9 stays silent here too, so the test answers each request by hand; its id sits at
  // field index 2, not 1 as in the search frame.
  BrokerOnFakeTws tws(options);
  auto info = std::async(std::launch::async, [&] { return tws.broker->get_instrument_info("AAPL"); });
  const auto request_id = std::stoll(tws.frames("9").at(0).at(2));
  tws.fake.send_to_all(fake_tws::contract_data_end(request_id));
  // An end marker with no entries before it gives the "No contract found" error, not the TWS error
  // text.
  EXPECT_EQ(info.get().error().text(), "config error: No contract found for AAPL") << "an end marker only";
  info = std::async(std::launch::async, [&] { return tws.broker->get_instrument_info("AAPL"); });
  // Asking for two frames returns the second request, whose id differs from the first.
  const auto next_id = std::stoll(tws.frames("9", 2).at(1).at(2));
  tws.fake.send_to_all(fake_tws::error_message(176, next_id, 322, "Error processing request"));
  EXPECT_EQ(info.get().error().text(),
            "config error: Contract details failed: TWS error 322: Error processing request");
}

// Field 23 of an order frame holds the account the order is placed for.
fake_tws::Fields::value_type account_of(const fake_tws::Fields& place_frame) { return place_frame.at(23); }

TEST(IbkrSwitchAccount, LaterOrdersAndPositionFetchesUseTheNewAccount) {
  BrokerOnFakeTws tws;
  const auto place = [&] {
    return tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt,
                                   std::nullopt);
  };
  ASSERT_TRUE(place());
  ASSERT_EQ(tws.broker->get_positions().value().size(), 1u);
  EXPECT_EQ(tws.broker->get_positions().value().at(0).symbol, "AAPL");

  // After each switch the next place frame and positions fetch use the new account: DU222 holds
  // MSFT, and U999 holds nothing.
  ASSERT_TRUE(tws.broker->switch_account("DU222"));
  ASSERT_TRUE(place());
  const auto positions = tws.broker->get_positions().value();
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0].symbol, "MSFT");
  EXPECT_EQ(positions[0].account_id, "DU222");

  // An account TWS does not manage is taken as it is.
  ASSERT_TRUE(tws.broker->switch_account("U999"));
  ASSERT_TRUE(place());
  EXPECT_TRUE(tws.broker->get_positions().value().empty());

  // One frame per place_order call, in call order, each naming the account current at the time.
  const auto frames = tws.frames("3", 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(account_of(frames[0]), "DU111");
  EXPECT_EQ(account_of(frames[1]), "DU222");
  EXPECT_EQ(account_of(frames[2]), "U999");
  // Open orders are those of every account of the login, whichever is current.
  EXPECT_EQ(tws.broker->get_orders().value().size(), 1u);
}

TEST(IbkrStubs, MarketDataAndHistorySucceedSilentlyAndShortLocatesAreRefused) {
  BrokerOnFakeTws tws;
  // The same checks run while connected and after disconnect, so each stub answers without needing
  // a connection.
  const auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    const std::size_t before = tws.received_count();
    EXPECT_TRUE(tws.broker->subscribe_quotes({"AAPL", "MSFT"}));
    EXPECT_TRUE(tws.broker->subscribe_depth({"AAPL"}, {"MSFT"}));
    EXPECT_TRUE(tws.broker->subscribe_time_and_sales({"AAPL"}, {}));
    EXPECT_TRUE(tws.broker->request_order_history(0, 1'700'000'000'000));
    const std::string refused = "HTTP error: Short locate not supported";
    EXPECT_EQ(tws.broker->request_short_locate("AAPL", 100, "LOCATE").error().text(), refused);
    // A locate is refused the same way whatever its arguments, even an empty symbol and a negative
    // quantity.
    EXPECT_EQ(tws.broker->request_short_locate("", -1, "").error().text(), refused);
    EXPECT_EQ(tws.broker->accept_short_locate("q-1").error().text(), refused);
    EXPECT_EQ(tws.broker->decline_short_locate("").error().text(), refused);
    EXPECT_EQ(tws.broker->broker_name(), "ibkr");
    // The pause gives any frame sent by mistake time to reach the fake before the count is
    // compared.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(tws.received_count(), before) << "nothing goes to TWS";
  };
  check("connected");
  tws.broker->disconnect();
  check("after disconnect");
}

TEST(IbkrGetPositions, AFetchThatEndsBeforeItsEndMarkerIsAnErrorForTheRefreshToReport) {
  // The refresh writes the one line and leaves the positions as they were.
  auto options = two_accounts();
  // The positions request (id 61 here) gets no answer, and the 50ms quiet limit ends the fetch
  // quickly.
  options.silent_requests = {61};
  auto limits = test_limits();
  limits.fetch_quiet_timeout = 50ms;
  BrokerOnFakeTws tws(options, limits);
  EXPECT_EQ(tws.broker->get_positions().error().text(),
            "config error: failed to fetch positions: timed out waiting for TWS");
  // The fetch itself writes no line; it only returns the error.
  EXPECT_TRUE(tws.lines.lines->empty());
}

TEST(IbkrLookups, FailAfterDisconnectWhileTheSwitchStillWorks) {
  BrokerOnFakeTws tws(with_samples());
  tws.broker->disconnect();
  const std::string gone = "config error: IBKR client disconnected";
  EXPECT_EQ(tws.broker->search_symbol("AAPL").error().text(), gone);
  EXPECT_EQ(tws.broker->get_instrument_info("AAPL").error().text(), gone);
  EXPECT_EQ(tws.broker->get_positions().error().text(), gone);
  EXPECT_EQ(tws.broker->get_orders().error().text(), gone);
  // The switch only records the account, so it works without a connection and account_id reports
  // the new one.
  EXPECT_TRUE(tws.broker->switch_account("DU222"));
  EXPECT_EQ(tws.broker->account_id(), "DU222");
}

}  // namespace
}  // namespace kestrune::ibkr::testing
