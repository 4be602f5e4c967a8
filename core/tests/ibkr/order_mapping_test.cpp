/*
 * Checks the two translations from TWS reports to the program's own order model:
 * order_status_from_tws turns a TWS status word into an own status, and order_from_tws builds a
 * model::Order from an open order plus an optional status report. The open_order helper gives
 * every test the same limit buy of 100 AAPL, and each test overrides only the fields it probes. A
 * change to the helper's defaults therefore shifts the expectations of all tests that use it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ibkr/order_from_tws.h"
#include "ibkr/order_status.h"

namespace kestrune::ibkr {
namespace {

// Only the exact TWS spellings in the table are translated. Any other text, including lower-case
// variants and the one-l spelling Canceled, comes back upper-cased and otherwise unchanged. So
// "cancelled" lands on CANCELLED only because its upper-case form matches, and "PendingCancel"
// becomes PENDINGCANCEL.
TEST(OrderStatusFromTws, MapsTheTableExactlyAndUpperCasesEverythingElse) {
  // The last two cases expect the empty string to map to the empty string, and upper-casing to
  // reach beyond ASCII letters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ApiPending", "PENDING"},
      {"PendingSubmit", "PENDING"},
      {"PreSubmitted", "PENDING"},
      {"Submitted", "WORKING"},
      {"Filled", "FILLED"},
      {"Cancelled", "CANCELLED"},
      {"ApiCancelled", "CANCELLED"},
      {"Inactive", "REJECTED"},
      {"PendingCancel", "PENDINGCANCEL"},
      {"cancelled", "CANCELLED"},
      {"Canceled", "CANCELED"},
      {"submitted", "SUBMITTED"},
      {"", ""},
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},
  };
  for (const auto& [tws, own] : cases) EXPECT_EQ(order_status_from_tws(tws), own) << tws;
}

// The fields set here reappear in the full expected Order of a later test. order_id 42 becomes the
// text "42", con_id becomes the contract id, and "PreSubmitted" becomes PENDING, so changing a
// default here means changing that expectation too.
tws::OpenOrder open_order(std::string order_type, std::string tif, std::string action) {
  tws::OpenOrder order;
  order.order_id = 42;
  order.con_id = 265598;
  order.symbol = "AAPL";
  order.sec_type = "STK";
  order.exchange = "SMART";
  order.currency = "USD";
  order.local_symbol = "AAPL";
  order.action = std::move(action);
  order.total_quantity = 100;
  order.order_type = std::move(order_type);
  order.limit_price = 187.5;
  order.tif = std::move(tif);
  order.account = "DU111";
  order.status = "PreSubmitted";
  return order;
}

TEST(OrderFromTws, MapsOrderTypesTimesInForceAndSides) {
  struct Case {
    std::string type, want_type;
  };
  // Only the four exact codes are renamed. A double space, lower case or an unknown code such as
  // TRAIL passes through as sent.
  for (const auto& [type, want] : std::vector<Case>{{"MKT", "MARKET"},
                                                    {"LMT", "LIMIT"},
                                                    {"STP", "STOP"},
                                                    {"STP LMT", "STOP_LIMIT"},
                                                    {"STP  LMT", "STP  LMT"},
                                                    {"stp lmt", "stp lmt"},
                                                    {"TRAIL", "TRAIL"}}) {
    EXPECT_EQ(order_from_tws(open_order(type, "DAY", "BUY"), nullptr).order_type, want) << type;
  }
  // Only DAY, GTC, IOC and GTD survive. Every other code, the empty one included, falls back to
  // DAY, and tif and time_in_force must always agree.
  for (const auto& [tif, want] : std::vector<Case>{{"DAY", "DAY"},
                                                   {"GTC", "GTC"},
                                                   {"IOC", "IOC"},
                                                   {"GTD", "GTD"},
                                                   {"OPG", "DAY"},
                                                   {"FOK", "DAY"},
                                                   {"DTC", "DAY"},
                                                   {"AUC", "DAY"},
                                                   {"", "DAY"}}) {
    const auto order = order_from_tws(open_order("LMT", tif, "BUY"), nullptr);
    EXPECT_EQ(order.tif, want) << tif;
    EXPECT_EQ(order.time_in_force, want) << tif;
  }
  // Only the exact text BUY is a buy; every other action, lower-case buy included, maps to SELL.
  for (const auto& [action, want] :
       std::vector<Case>{{"BUY", "BUY"}, {"SELL", "SELL"}, {"SSHORT", "SELL"}, {"SLONG", "SELL"}, {"buy", "SELL"}}) {
    EXPECT_EQ(order_from_tws(open_order("LMT", "DAY", action), nullptr).side, want) << action;
  }
}

// With a null status pointer the status comes from the open order's own field (PreSubmitted gives
// PENDING), and the fill fields stay unset. Comparing the whole struct also pins that no other
// field gets filled in.
TEST(OrderFromTws, WithoutAStatusTakesTheOpenOrdersStateAndNoFills) {
  const auto order = order_from_tws(open_order("LMT", "GTC", "BUY"), nullptr);
  model::Order want;
  want.account = "DU111";
  want.order_id = "42";
  want.order_chain_id = "42";
  want.instrument = "AAPL";
  want.side = "BUY";
  want.order_type = "LIMIT";
  want.tif = "GTC";
  want.time_in_force = "GTC";
  want.status = "PENDING";
  want.quantity = 100;
  want.limit_price = 187.5;
  want.contract = model::Contract{
      .security_type = "STK", .local_symbol = "AAPL", .contract_id = 265598, .exchange = "SMART", .currency = "USD"};
  EXPECT_EQ(order, want);
}

// The open order says Submitted but the status report says Filled, and the report wins. Filled,
// remaining and average price are taken from the report.
TEST(OrderFromTws, AStatusGivesFillsAndOverridesTheOpenOrdersState) {
  auto open = open_order("LMT", "DAY", "SELL");
  open.status = "Submitted";
  tws::OrderStatus status;
  status.order_id = 42;
  status.status = "Filled";
  status.filled = 100;
  status.remaining = 0;
  status.average_fill_price = 187.25;
  const auto order = order_from_tws(open, &status);
  EXPECT_EQ(order.status, "FILLED");
  EXPECT_EQ(order.filled_quantity, 100);
  EXPECT_EQ(order.remaining_quantity, 0);
  EXPECT_EQ(order.average_price, 187.25);

  // Nothing filled yet (0), or a price that is no price, leaves the average absent.
  for (const double price : {0.0, -1.0, std::nan("")}) {
    // Only average_price is dropped here: filled_quantity still reads the report's 0 rather than
    // staying empty.
    status.filled = 0;
    status.average_fill_price = price;
    const auto unfilled = order_from_tws(open, &status);
    EXPECT_EQ(unfilled.filled_quantity, 0);
    EXPECT_EQ(unfilled.average_price, std::nullopt) << price;
  }
}

// An empty account and a missing limit are carried through as they are rather than defaulted. A
// negative id is formatted with its sign in both id fields.
TEST(OrderFromTws, KeepsAnEmptyAccountAMarketOrdersMissingLimitAndNegativeIds) {
  auto open = open_order("MKT", "DAY", "BUY");
  open.account = "";
  open.limit_price = std::nullopt;
  open.order_id = -1;
  const auto order = order_from_tws(open, nullptr);
  EXPECT_EQ(order.account, "");
  EXPECT_EQ(order.order_type, "MARKET");
  EXPECT_EQ(order.limit_price, std::nullopt);
  EXPECT_EQ(order.order_id, "-1");
  EXPECT_EQ(order.order_chain_id, "-1");
}

// The chain id picks between two keys: the order id when it is non-zero, and the perm id when TWS
// reports order id 0, as the two halves below check.
TEST(OrderFromTws, AnOrderEnteredAtTwsIsKeyedByItsPermId) {
  auto open = open_order("LMT", "GTC", "SELL");
  open.perm_id = 9001;
  // An order of this client keeps its order id as its key, whatever its perm id.
  EXPECT_EQ(order_from_tws(open, nullptr).order_chain_id, "42");

  // TWS reports every order entered at TWS itself with order id 0.
  open.order_id = 0;
  // order_id stays "0" while the chain id switches to the perm id 9001, so two orders entered at
  // TWS no longer share one key.
  const auto entered = order_from_tws(open, nullptr);
  EXPECT_EQ(entered.order_id, "0");
  EXPECT_EQ(entered.order_chain_id, "9001");
}

}  // namespace
}  // namespace kestrune::ibkr
