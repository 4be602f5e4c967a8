/*
 * Checks event_debug_text against the exact debug text for each kind of broker event, one row per
 * case. Struct-like events print as Name { field: value, … } and single-payload events as
 * Name(payload). Strings are quoted with inner quotes escaped, and optionals print None or
 * Some(value). Lists use brackets, maps use braces with quoted keys, and tuples use parentheses.
 * Whole reals keep a trailing .0, large ones such as 1e16 switch to exponent form, and enum
 * statuses print by name.
 */
#include <gtest/gtest.h>

#include "broker/event.h"

namespace kestrune::broker {
namespace {

TEST(EventDebugText, Kinds) {
  // A null quote and an empty creation time check that None and an empty string are printed for
  // them.
  model::ShortLocateRequest request{"L1", "XYZ", 100, "LOC", model::ShortLocateStatus::Expired, std::nullopt, ""};
  const struct {
    BrokerEvent event;
    const char* text;
  } cases[] = {
      {event::Heartbeat{}, "Heartbeat"},
      {event::UserSettings{}, "UserSettings({})"},
      {event::ShortLocateDestinations{}, "ShortLocateDestinations([])"},
      {event::OrderRejection{}, R"(OrderRejection { order_code: "", symbol: "", reason: "" })"},
      {event::AccountSwitched{"A\"1"}, R"(AccountSwitched { account_id: "A\"1" })"},
      {event::DepthUpdate{"AAPL", {{150.5, 300, {{"NSDQ", 200}, {"ARCA", 100}}}}, {}},
       R"(DepthUpdate { symbol: "AAPL", bids: [(150.5, 300, [("NSDQ", 200), ("ARCA", 100)])], asks: [] })"},
      {event::Trade{"AAPL", 1741183387042, 150.0, 1e16, "Q"},
       R"(Trade { symbol: "AAPL", time_ms: 1741183387042, price: 150.0, size: 1e16, exchange: "Q" })"},
      {event::DefaultRoutes{{{"A", {{"STOCK", "R"}}}}}, R"(DefaultRoutes({"A": {"STOCK": "R"}}))"},
      {event::Orders{"A", {}}, R"(Orders { account_id: "A", orders: [] })"},
      {event::Accounts{std::nullopt, {}}, "Accounts { current_account: None, available_accounts: [] }"},
      {event::Accounts{model::Account{"7", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt}, {}},
       "Accounts { current_account: Some(Account { id: \"7\", account_code: None, paper_money: Some(false), "
       "cash_type: None, trade_asset_types: None, currency: None }), available_accounts: [] }"},
      {event::PriceUpdate{model::PriceQuote{"MSFT", 1.5, std::nullopt, std::nullopt, 5, std::nullopt}},
       "PriceUpdate(PriceQuote { symbol: \"MSFT\", bid: Some(1.5), ask: None, last: None, timestamp: Some(5), "
       "volume: None })"},
      {event::ShortLocateUpdate{request},
       "ShortLocateUpdate(ShortLocateRequest { id: \"L1\", symbol: \"XYZ\", requested_quantity: 100, destination: "
       "\"LOC\", status: Expired, quote: None, created_at: \"\" })"},
  };
  // Each row gets its own EXPECT, so a mismatch reports only that row and the loop goes on.
  for (const auto& c : cases) {
    EXPECT_EQ(event_debug_text(c.event), c.text);
  }
}

}  // namespace
}  // namespace kestrune::broker
