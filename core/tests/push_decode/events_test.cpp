/*
 * Checks how a decoded WsMessage turns into events, compared as the debug-printed lines from
 * event_lines. Single-value kinds give one event even when empty. List kinds give one event per
 * element and none for an empty list, and Unknown gives none. Accounts convert their wire id to
 * text, ladders keep only ORDER books, and time-and-sale lists flatten to one Trade per print.
 */
#include "dxtrade/push/ws_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using testing::event_lines;
using Lines = std::vector<std::string>;

// Builds a quote with only symbol and last set, so the printed lines show every other field as
// None.
model::PriceQuote quote(std::string symbol, double last) {
  model::PriceQuote q;
  q.symbol = std::move(symbol);
  q.last = last;
  return q;
}

// Builds a locate request with only its id set. The printed line then shows the other defaults,
// such as status Pending and quantity 0.
model::ShortLocateRequest locate(std::string id) {
  model::ShortLocateRequest request;
  request.id = std::move(id);
  return request;
}

TEST(WsMessageToEvents, SingleValueKindsGiveExactlyOneEventEvenWhenEmpty) {
  // Each row pairs a default or near-empty message with the one line it must print. AccountMetrics
  // lists all twelve figures as None.
  const std::vector<std::pair<WsMessage, std::string>> cases = {
      {message::Accounts{}, "Accounts { current_account: None, available_accounts: [] }"},
      {message::AccountSwitched{}, "AccountSwitched { account_id: \"\" }"},
      {message::AccountMetrics{"A1", {}},
       "AccountMetrics { account_id: \"A1\", metrics: AccountMetrics { available_funds: None, open_pl: None, "
       "equity: None, initial_margin: None, maintenance_margin: None, net_liquidation: None, "
       "cash_without_loan: None, stock_buying_power: None, settled_funds: None, day_closed_pl: None, "
       "day_net_pl: None, day_open_pl: None } }"},
      {message::Orders{"A1", {}}, "Orders { account_id: \"A1\", orders: [] }"},
      {message::Positions{"A1", {}}, "Positions { account_id: \"A1\", positions: [] }"},
      {message::Instruments{}, "Instruments([])"},
      {message::ShortLocateDestinations{}, "ShortLocateDestinations([])"},
      {message::ShortLocateUpdate{locate("L1")},
       "ShortLocateUpdate(ShortLocateRequest { id: \"L1\", symbol: \"\", requested_quantity: 0, destination: \"\", "
       "status: Pending, quote: None, created_at: \"\" })"},
      {message::DefaultRoutes{}, "DefaultRoutes({})"},
      {message::UserSettings{}, "UserSettings({})"},
  };
  // Comparing against a one-element Lines proves there is exactly one event, not just a matching
  // first one.
  for (const auto& [message, line] : cases) EXPECT_EQ(event_lines(message), Lines{line}) << line;
}

TEST(WsMessageToEvents, ListKindsGiveOneEventPerElement) {
  EXPECT_EQ(event_lines(message::Quotes{{quote("X", 1.5), quote("Y", 2.0)}}),
            (Lines{"PriceUpdate(PriceQuote { symbol: \"X\", bid: None, ask: None, last: Some(1.5), timestamp: None, "
                   "volume: None })",
                   "PriceUpdate(PriceQuote { symbol: \"Y\", bid: None, ask: None, last: Some(2.0), timestamp: None, "
                   "volume: None })"}));
  // Trades give the same one-event-per-element count as Quotes.
  EXPECT_EQ(event_lines(message::Trades{{quote("X", 3.0)}}).size(), 1u);
  EXPECT_EQ(event_lines(message::Quotes{}), Lines{});
  EXPECT_EQ(event_lines(message::Summaries{}), Lines{});
  // Unknown gives no event at all, whatever its body holds.
  EXPECT_EQ(event_lines(message::Unknown{"ANYTHING", {{"body", 1}}}), Lines{});

  // Three locate requests give three ShortLocateUpdate events in input order. Only the start of
  // each line up to the id is checked.
  const auto locates = event_lines(message::ShortLocateOrders{{locate("1"), locate("2"), locate("3")}});
  ASSERT_EQ(locates.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(locates[i].starts_with("ShortLocateUpdate(ShortLocateRequest { id: \"" + std::to_string(i + 1) + "\""))
        << locates[i];
  }

  // Order rejections keep an empty code and an empty symbol as empty texts.
  EXPECT_EQ(event_lines(message::OrderRejectReasons{{{"K1", "ABC", "No funds"}, {"", "", "Halted"}}}),
            (Lines{R"(OrderRejection { order_code: "K1", symbol: "ABC", reason: "No funds" })",
                   R"(OrderRejection { order_code: "", symbol: "", reason: "Halted" })"}));
}

TEST(WsMessageToEvents, AccountsConvertTheWireIdToText) {
  // The numeric wire id 12345 must become "12345", and a default-built account converts to the
  // empty id.
  DxTradeAccount numbered{.id = 12345, .account_code = "C1", .paper_money = true, .cash_type = {},
                          .trade_asset_types = std::vector<std::string>{"STOCK"}, .currency = "USD"};
  DxTradeAccount unnamed{};
  const model::Account converted = account_from_wire(numbered);
  EXPECT_EQ(converted, (model::Account{"12345", "C1", true, std::nullopt, std::vector<std::string>{"STOCK"}, "USD"}));
  EXPECT_EQ(account_from_wire(unnamed).id, "");

  // A null current account prints as None, while both available accounts are converted by the same
  // rule.
  EXPECT_EQ(event_lines(message::Accounts{{std::nullopt, {numbered, unnamed}}}),
            Lines{"Accounts { current_account: None, available_accounts: [Account { id: \"12345\", account_code: "
                  "Some(\"C1\"), paper_money: Some(true), cash_type: None, trade_asset_types: Some([\"STOCK\"]), "
                  "currency: Some(\"USD\") }, Account { id: \"\", account_code: None, paper_money: None, cash_type: "
                  "None, trade_asset_types: None, currency: None }] }"});
}

TEST(WsMessageToEvents, LadderKeepsOnlyOrderBooksWithTheirLevelsInOrder) {
  const LadderLevelWire bid{101.5, 300, {{"NSDQ", 200}, {"ARCA", 0}}};
  const LadderLevelWire bid2{101.25, 7, {}};
  const LadderLevelWire ask{102.0, 50, {{"EDGX", 50}}};
  // The books come in mixed order. The COMPOSITE_REGIONAL book and the lower-case "order" book are
  // dropped. The AAPL ORDER book keeps its two bids and one ask in order. An ORDER book with no
  // levels still gives an event with empty lists.
  const message::Ladder ladder{{
      {{"AAPL", "COMPOSITE_REGIONAL"}, {bid}, {}},
      {{"AAPL", "ORDER"}, {bid, bid2}, {ask}},
      {{"MSFT", "order"}, {bid}, {ask}},
      {{"MSFT", "ORDER"}, {}, {}},
  }};
  EXPECT_EQ(event_lines(ladder),
            (Lines{R"(DepthUpdate { symbol: "AAPL", bids: [(101.5, 300, [("NSDQ", 200), ("ARCA", 0)]), )"
                   R"((101.25, 7, [])], asks: [(102.0, 50, [("EDGX", 50)])] })",
                   R"(DepthUpdate { symbol: "MSFT", bids: [], asks: [] })"}));
}

TEST(WsMessageToEvents, TimeAndSalesFlattenToOneTradePerPrint) {
  // Three symbols with two, zero and three prints give five trades. BBB adds none, and a missing
  // exchange prints as "".
  const message::TimeAndSale sales{{
      {"AAA", {{1, "Q", 10.0, 100.0, "REG"}, {2, std::nullopt, 10.5, 0.5, std::nullopt}}},
      {"BBB", {}},
      {"CCC", {{3, "P", 1.0, 1.0, {}}, {4, "P", 2.0, 2.0, {}}, {5, "Z", 3.0, 3.0, {}}}},
  }};
  const auto trades = event_lines(sales);
  // ASSERT first, so reading trades[4] never runs past the end.
  ASSERT_EQ(trades.size(), 5u);
  EXPECT_EQ(trades[0], R"(Trade { symbol: "AAA", time_ms: 1, price: 10.0, size: 100.0, exchange: "Q" })");
  EXPECT_EQ(trades[1], R"(Trade { symbol: "AAA", time_ms: 2, price: 10.5, size: 0.5, exchange: "" })");
  EXPECT_EQ(trades[4], R"(Trade { symbol: "CCC", time_ms: 5, price: 3.0, size: 3.0, exchange: "Z" })");
}

}  // namespace
}  // namespace kestrune::dxtrade::push
