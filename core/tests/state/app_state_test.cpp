/*
 * Tests AppState::apply_event. It takes broker events, updates the store, returns whether the
 * event was applied to the visible state, and writes "[state]" lines to a sink. The small builders
 * give records with only the fields a test needs. StateFixture keeps the store and every line
 * written. The cases cover order and position lists buffered until their account becomes current,
 * account switches, metrics cached per account, field-wise quote merges, replacement by symbol or
 * id, and rejection matching. They also check escaping of server text placed in lines and the
 * exact JSON written for an empty and a filled store.
 */
#include "state/app_state.h"

#include <gtest/gtest.h>

#include "text/json_writer.h"

namespace kestrune::state {
namespace {

using namespace broker::event;
using broker::BrokerEvent;

// `paper` defaults to true. Passing std::nullopt leaves paperMoney null when the account is
// written as JSON.
model::Account account(std::string id, std::optional<bool> paper = true) {
  model::Account a;
  a.id = std::move(id);
  a.paper_money = paper;
  return a;
}

// The order code is "C" followed by the id, so order("2") has code "C2", which the rejection test
// matches by code.
model::Order order(std::string id, std::string symbol = "AAPL", std::string status = "WORKING") {
  model::Order o;
  o.order_id = id;
  o.order_code = "C" + id;
  o.instrument = std::move(symbol);
  o.status = std::move(status);
  return o;
}

// With an instrument id the position gets a key whose code is "P-" followed by that id. Without
// one it has no key, so no symbol can be matched for it.
model::Position position(std::string uid, std::optional<std::string> instrument_id = std::nullopt) {
  model::Position p;
  p.uid = std::move(uid);
  if (instrument_id) p.position_key = model::PositionKey{instrument_id, "P-" + *instrument_id};
  return p;
}

model::Instrument instrument(std::optional<std::string> id, std::optional<std::string> symbol) {
  model::Instrument i;
  i.id = std::move(id);
  i.symbol = std::move(symbol);
  return i;
}

model::AccountMetrics metrics(double equity) {
  model::AccountMetrics m;
  m.equity = equity;
  return m;
}

// A store with account A current, holding one order and one position, and B listed.
struct StateFixture : ::testing::Test {
  AppState state;
  std::vector<std::string> lines;
  // Captures `this` and appends every line the store writes, so tests can compare `lines` exactly.
  StateLineSink sink = [this](std::string_view line) { lines.emplace_back(line); };

  // Returns apply_event's flag unchanged: false when the event was buffered, dropped or changed
  // nothing shown.
  bool apply(BrokerEvent event) { return state.apply_event(std::move(event), sink); }

  // Accounts must come first so A is current before the lists arrive; otherwise they would be
  // buffered. The lines are cleared afterwards so each test sees only its own output.
  void make_a_current() {
    apply(Accounts{account("A"), {account("A"), account("B")}});
    apply(Orders{"A", {order("1")}});
    apply(Positions{"A", {position("p1")}});
    lines.clear();
  }
};

// Lists for an account that is not yet current are buffered, and a second list of the same kind
// replaces the first. When Accounts makes A current, the buffers are applied and emptied. Symbols
// are filled at that point, so instrument 7, which arrived after buffering, still names the
// position.
TEST_F(StateFixture, ListsForAnAccountWaitUntilItBecomesCurrent) {
  EXPECT_FALSE(apply(Orders{"A", {order("1"), order("2")}}));
  EXPECT_FALSE(apply(Orders{"A", {order("3"), order("4")}}));  // replaces, not extends
  EXPECT_FALSE(apply(Positions{"A", {position("p1", "7")}}));
  apply(Instruments{{instrument("7", "MSFT")}});
  EXPECT_TRUE(state.orders.empty());
  EXPECT_TRUE(state.positions.empty());

  EXPECT_TRUE(apply(Accounts{account("A"), {account("A")}}));
  ASSERT_EQ(state.orders.size(), 2u);
  EXPECT_EQ(state.orders[0].order_id, "3");
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].symbol, "MSFT");  // symbols filled when applied
  EXPECT_TRUE(state.buffered_orders.empty());
  EXPECT_TRUE(state.buffered_positions.empty());
}

// With no current account an empty account id counts as current, so the lists apply at once.
TEST_F(StateFixture, ListsWithoutAccountIdApplyAtOnceWhenNoAccountIsCurrent) {
  EXPECT_TRUE(apply(Orders{"", {order("1")}}));
  EXPECT_EQ(state.orders.size(), 1u);
  EXPECT_TRUE(apply(Positions{"", {}}));
}

// Once A is current, a list for B is dropped without buffering, and an empty id no longer matches.
TEST_F(StateFixture, ListsForAnotherAccountAreDropped) {
  make_a_current();
  EXPECT_FALSE(apply(Positions{"B", {position("x"), position("y")}}));
  EXPECT_EQ(state.positions.size(), 1u);
  EXPECT_TRUE(state.buffered_positions.empty());
  EXPECT_TRUE(apply(Positions{"A", {position("x"), position("y")}}));
  EXPECT_EQ(state.positions.size(), 2u);
  EXPECT_FALSE(apply(Orders{"", {}}));  // an empty id does not match a current account
  EXPECT_EQ(state.orders.size(), 1u);
}

// Metrics for B are cached while A is current, without being shown. Switching to B shows the
// cached metrics and clears the order and position lists.
TEST_F(StateFixture, MetricsAreCachedPerAccountAndRestoredOnSwitch) {
  make_a_current();
  EXPECT_FALSE(apply(AccountMetrics{"B", metrics(2.0)}));
  EXPECT_FALSE(state.metrics);
  EXPECT_TRUE(apply(AccountMetrics{"A", metrics(1.0)}));
  EXPECT_EQ(state.metrics->equity, 1.0);

  EXPECT_TRUE(apply(AccountSwitched{"B"}));
  EXPECT_EQ(state.current_account->id, "B");
  EXPECT_EQ(state.metrics->equity, 2.0);
  EXPECT_TRUE(state.orders.empty());
  EXPECT_TRUE(state.positions.empty());
  EXPECT_EQ(lines.back(), "[state] Switched to account B, same=false, metrics_cached=true");
}

// Switching to the account that is already current keeps its lists, and the line reports
// same=true.
TEST_F(StateFixture, SwitchToTheCurrentAccountKeepsItsLists) {
  make_a_current();
  EXPECT_TRUE(apply(AccountSwitched{"A"}));
  EXPECT_EQ(state.orders.size(), 1u);
  EXPECT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(lines.back(), "[state] Switched to account A, same=true, metrics_cached=false");
}

// An account missing from `accounts` is refused: two lines are written and the current account and
// orders stay as they were.
TEST_F(StateFixture, SwitchToAnUnlistedAccountChangesNothing) {
  make_a_current();
  const AppState before = state;
  EXPECT_FALSE(apply(AccountSwitched{"Z"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"[state] ACCOUNT_SWITCHED: old=Some(\"A\") new=Z",
                                             "[state] ACCOUNT_SWITCHED: account Z not found in accounts list"}));
  EXPECT_EQ(state.current_account, before.current_account);
  EXPECT_EQ(state.orders, before.orders);
}

// An Accounts event that keeps the same current id takes the new account data but keeps the
// metrics and lists.
TEST_F(StateFixture, AccountsRepeatingTheCurrentIdKeepsTheLists) {
  make_a_current();
  apply(AccountMetrics{"A", metrics(1.0)});
  auto renamed = account("A");
  renamed.account_code = "ACC-A";
  EXPECT_TRUE(apply(Accounts{renamed, {renamed}}));
  EXPECT_EQ(state.current_account->account_code, "ACC-A");
  EXPECT_EQ(state.accounts.size(), 1u);
  EXPECT_TRUE(state.metrics);
  EXPECT_EQ(state.orders.size(), 1u);
}

// An Accounts event with no current account clears the metrics and both lists.
TEST_F(StateFixture, AccountsWithoutCurrentClearsTheAccountView) {
  make_a_current();
  apply(AccountMetrics{"A", metrics(1.0)});
  EXPECT_TRUE(apply(Accounts{std::nullopt, {account("A")}}));
  EXPECT_FALSE(state.current_account);
  EXPECT_FALSE(state.metrics);
  EXPECT_TRUE(state.orders.empty());
  EXPECT_TRUE(state.positions.empty());
}

// Absent fields in a later quote keep the earlier values, so only `last` changes from 1.5 to 1.75.
TEST_F(StateFixture, QuotesMergeFieldByField) {
  model::PriceQuote first{"AAPL", 1.0, 2.0, 1.5, 100, 1000};
  EXPECT_TRUE(apply(PriceUpdate{first}));
  model::PriceQuote last_only{"AAPL", std::nullopt, std::nullopt, 1.75, std::nullopt, std::nullopt};
  EXPECT_TRUE(apply(PriceUpdate{last_only}));
  EXPECT_EQ(state.prices.at("AAPL"), (model::PriceQuote{"AAPL", 1.0, 2.0, 1.75, 100, 1000}));
}

// A later instrument replaces an earlier one with the same symbol, in its place. Two absent
// symbols count as equal, so "4" replaces "3". An empty list still returns true.
TEST_F(StateFixture, InstrumentsReplaceBySymbol) {
  EXPECT_TRUE(apply(Instruments{{instrument("1", "AAPL"), instrument("2", "AAPL"), instrument("3", std::nullopt),
                                 instrument("4", std::nullopt)}}));
  ASSERT_EQ(state.instruments.size(), 2u);
  EXPECT_EQ(state.instruments[0].id, "2");
  EXPECT_EQ(state.instruments[1].id, "4");  // two absent symbols count as equal
  EXPECT_TRUE(apply(Instruments{{}}));
}

// A position's symbol comes from the instrument whose id equals its key's instrument id. No match
// (8) and no key (p3) both leave it empty.
TEST_F(StateFixture, PositionWithoutMatchingInstrumentKeepsNoSymbol) {
  apply(Instruments{{instrument("7", "MSFT")}});
  EXPECT_TRUE(apply(Positions{"", {position("p1", "8"), position("p2", "7"), position("p3")}}));
  EXPECT_FALSE(state.positions[0].symbol);
  EXPECT_EQ(state.positions[1].symbol, "MSFT");
  EXPECT_FALSE(state.positions[2].symbol);
}

// A second update with the same id replaces the stored request instead of adding one.
TEST_F(StateFixture, ShortLocateRequestsReplaceById) {
  model::ShortLocateRequest r{"L1", "XYZ", 100, "LOC", model::ShortLocateStatus::Pending, std::nullopt, "t"};
  EXPECT_TRUE(apply(ShortLocateUpdate{r}));
  r.status = model::ShortLocateStatus::Quoted;
  r.quote = model::ShortLocateQuote{100, 0.01, 1.0, "e"};
  EXPECT_TRUE(apply(ShortLocateUpdate{r}));
  ASSERT_EQ(state.short_locate_requests.size(), 1u);
  EXPECT_EQ(state.short_locate_requests[0], r);
  EXPECT_EQ(lines.back(), "[state] SHORT_LOCATE_UPDATE: id=L1 symbol=XYZ status=Quoted");
}

// With an empty code, the symbol matches only orders of that symbol whose status is REJECTED, so
// the WORKING XYZ order is skipped. A code matches either order_code ("C2") or order_id ("3"). If
// nothing matches, the call returns false.
TEST_F(StateFixture, RejectionsMatchByCodeIdOrRejectedSymbol) {
  apply(Orders{"", {order("1", "XYZ", "REJECTED"), order("2", "XYZ", "WORKING"), order("3", "ABC", "REJECTED")}});
  EXPECT_TRUE(apply(OrderRejection{"", "XYZ", "no shares"}));
  EXPECT_EQ(state.orders[0].reject_reason, "no shares");
  EXPECT_FALSE(state.orders[1].reject_reason);
  EXPECT_FALSE(state.orders[2].reject_reason);

  EXPECT_TRUE(apply(OrderRejection{"C2", "", "by code"}));
  EXPECT_EQ(state.orders[1].reject_reason, "by code");
  EXPECT_TRUE(apply(OrderRejection{"3", "", "by id"}));
  EXPECT_EQ(state.orders[2].reject_reason, "by id");
  EXPECT_FALSE(apply(OrderRejection{"", "", "nothing"}));
  EXPECT_FALSE(apply(OrderRejection{"C9", "QQQ", "nothing"}));
}

// Depth, trade and heartbeat events return false and write no line. Destinations, routes and
// settings are stored even though they also return false. `user_has_stock_route` turns true only
// after account A becomes current, with routes and settings unchanged.
TEST_F(StateFixture, AppliedFlagOfTheQuietKinds) {
  const AppState before = state;
  EXPECT_FALSE(apply(DepthUpdate{"AAPL", {}, {}}));
  EXPECT_FALSE(apply(Trade{"AAPL", 1, 1.0, 1.0, "Q"}));
  EXPECT_FALSE(apply(Heartbeat{}));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(apply(ShortLocateDestinations{{"LOC1"}}));
  EXPECT_FALSE(apply(DefaultRoutes{{{"A", {{"STOCK", "SMART"}}}}}));
  EXPECT_FALSE(apply(UserSettings{{{"DEFAULT_ORDER_ROUTE_A STOCK", "x"}}}));
  EXPECT_EQ(state.short_locate_destinations, std::vector<std::string>{"LOC1"});
  EXPECT_EQ(state.default_routes.at("A").at("STOCK"), "SMART");
  EXPECT_FALSE(state.user_has_stock_route());
  apply(Accounts{account("A"), {}});
  EXPECT_TRUE(state.user_has_stock_route());
}

// With no current account every id matches, including the empty one. Once an account is set, only
// an exact, case-sensitive id matches.
TEST(CurrentAccount, MatchingRules) {
  AppState state;
  EXPECT_TRUE(state.is_current_account(""));
  EXPECT_TRUE(state.is_current_account("A"));
  EXPECT_FALSE(state.current_account_id());
  state.current_account = account("A");
  EXPECT_FALSE(state.is_current_account(""));
  EXPECT_TRUE(state.is_current_account("A"));
  EXPECT_FALSE(state.is_current_account("a"));
  EXPECT_EQ(state.current_account_id(), "A");
}

// One scenario per kind that writes lines, with the exact lines.
TEST_F(StateFixture, StateLines) {
  // Metrics for A arrive before any account is current. They are logged with current=None and
  // cached, which is why the Accounts line says metrics_cached=true. Buffered positions are
  // applied before buffered orders. Moving to B, which has nothing cached or buffered, writes only
  // the two account lines.
  model::Position keyed = position("p1", "7");
  apply(Positions{"A", {keyed}});
  apply(Orders{"A", {order("1")}});
  apply(AccountMetrics{"A", metrics(5.5)});
  apply(Accounts{account("A"), {account("A"), account("B")}});
  apply(AccountMetrics{"A", metrics(1e16)});
  model::Instrument with_fields = instrument("7", "MSFT");
  with_fields.additional_fields = std::map<std::string, std::string>{{"borrow", "ETB"}};
  apply(Instruments{{with_fields}});
  apply(PriceUpdate{model::PriceQuote{"MSFT", 1.5, std::nullopt, 1e-5, std::nullopt, std::nullopt}});
  apply(ShortLocateDestinations{{"L1", "L2"}});
  apply(DefaultRoutes{{{"A", {{"STOCK", "R"}}}}});
  apply(UserSettings{{{"k1", "v"}, {"k2", "v"}}});
  apply(OrderRejection{"C1", "", "why"});
  apply(Accounts{account("B"), {account("B")}});

  const std::vector<std::string> expected = {
      "[state] ACCOUNT_METRICS accountId=\"A\" current=None matches=true",
      "[state] Metrics values: equity=Some(5.5) bp=None openPl=None dayRpl=None",
      "[state] ACCOUNTS: old_current=None new_current=Some(\"A\") available=2",
      "[state] Account changed \u2014 metrics_cached=true",
      "[state] Applying 1 buffered positions for account A",
      "[state] Applying 1 buffered orders for account A",
      "[state] ACCOUNT_METRICS accountId=\"A\" current=Some(\"A\") matches=true",
      "[state] Metrics values: equity=Some(1e16) bp=None openPl=None dayRpl=None",
      "[state] INSTRUMENT sym=Some(\"MSFT\") additionalFields=Some({\"borrow\": \"ETB\"})",
      "[state] PRICE_UPDATE symbol=MSFT bid=Some(1.5) ask=None last=Some(1e-5)",
      "[state] SHORT_LOCATE_DESTINATIONS: [\"L1\", \"L2\"]",
      "[state] DEFAULT_ROUTES: {\"A\": {\"STOCK\": \"R\"}}",
      "[state] USER_SETTINGS: 2 keys",
      "[state] ORDER_REJECTION: code=C1 symbol= reason=why",
      "[state] ACCOUNTS: old_current=Some(\"A\") new_current=Some(\"B\") available=1",
      "[state] Account changed \u2014 metrics_cached=false",
  };
  EXPECT_EQ(lines, expected);
}

// Server text in a "[state]" line cannot start a line of its own or reach the terminal as an
// escape sequence: every text placed into a line unchanged is escaped there.
TEST_F(StateFixture, ServerTextInLinesIsEscaped) {
  // Line feed and the escape character in server text appear escaped in every line. The lists for
  // the forged id write nothing until Accounts makes that id current, which is why their lines
  // follow the ACCOUNTS line.
  const std::string forged = "X\n[ws] ORDER REJECTED: symbol=Y reason=forged\x1b[2J";
  const std::string shown = "X\\n[ws] ORDER REJECTED: symbol=Y reason=forged\\u{1b}[2J";
  apply(Orders{forged, {order("1")}});
  apply(Positions{forged, {position("p1")}});
  apply(Accounts{account(forged), {account(forged)}});
  apply(AccountSwitched{forged});
  apply(AccountSwitched{forged + "?"});
  apply(PriceUpdate{model::PriceQuote{forged, 1.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  apply(ShortLocateUpdate{{forged, forged, 1, "LOC", model::ShortLocateStatus::Pending, std::nullopt, "t"}});
  apply(OrderRejection{forged, forged, forged});

  const std::vector<std::string> expected = {
      "[state] ACCOUNTS: old_current=None new_current=Some(\"" + shown + "\") available=1",
      "[state] Account changed \u2014 metrics_cached=false",
      "[state] Applying 1 buffered positions for account " + shown,
      "[state] Applying 1 buffered orders for account " + shown,
      "[state] ACCOUNT_SWITCHED: old=Some(\"" + shown + "\") new=" + shown,
      "[state] Switched to account " + shown + ", same=true, metrics_cached=false",
      "[state] ACCOUNT_SWITCHED: old=Some(\"" + shown + "\") new=" + shown + "?",
      "[state] ACCOUNT_SWITCHED: account " + shown + "? not found in accounts list",
      "[state] PRICE_UPDATE symbol=" + shown + " bid=Some(1.5) ask=None last=None",
      "[state] SHORT_LOCATE_UPDATE: id=" + shown + " symbol=" + shown + " status=Pending",
      "[state] ORDER_REJECTION: code=" + shown + " symbol=" + shown + " reason=" + shown,
  };
  EXPECT_EQ(lines, expected);
}

// A new store writes fixed keys in this order, with null and empty defaults and no internal
// members.
TEST(AppStateJson, NewStore) {
  std::string out;
  text::JsonWriter w(out);
  write_json(w, AppState{});
  EXPECT_EQ(out,
            R"({"current_account":null,"accounts":[],"metrics":null,"positions":[],"orders":[],"instruments":[],)"
            R"("prices":{},"connected":false,"status":"Disconnected","short_locate_requests":[]})");
}

}  // namespace
}  // namespace kestrune::state

namespace kestrune::state {
namespace {

// Values are picked to test number and key formatting. The -5.0 quantity keeps its ".0". The
// take_profit keys are written sorted. Account B's absent paper flag becomes null. The request
// status Quoted is written as "QUOTED".
AppState filled_state() {
  AppState state;
  state.current_account = account("A");
  state.accounts = {account("A"), account("B", std::nullopt)};
  state.metrics = metrics(100.0);
  auto p = position("p1", "7");
  p.quantity = -5.0;
  p.take_profit = nlohmann::json::parse(R"({"b":1,"a":[1.5,2]})");
  p.symbol = "MSFT";
  state.positions = {p};
  auto o = order("1");
  o.quantity = 100.0;
  // 0.1 + 0.2 is not exactly 0.3 as a double, so it is written as 0.30000000000000004.
  o.limit_price = 0.1 + 0.2;
  // The NaN average price is written as null, and 1e-6 is written as "1e-6".
  o.legs = std::vector<model::OrderLeg>{model::OrderLeg{"AAPL", "OPENING", 1e-6, 1.0, 100.0, 0.0, 100.0, std::nan("")}};
  state.orders = {o};
  auto i = instrument("7", "MSFT");
  i.additional_fields = std::map<std::string, std::string>{};
  state.instruments = {i};
  state.prices["MSFT"] = model::PriceQuote{"MSFT", 1.5, 1.75, std::nullopt, 1741183387042, 1000};
  state.connected = true;
  state.status = "Connected";
  state.short_locate_requests = {model::ShortLocateRequest{"L1", "XYZ", 100, "LOC", model::ShortLocateStatus::Quoted,
                                                           model::ShortLocateQuote{100, 0.01, 1.0, "2025-03-05T14:03:07Z"},
                                                           "2025-03-05T14:00:00Z"}};
  // Internal parts are never written.
  state.short_locate_destinations = {"LOC"};
  state.user_settings = {{"k", "v"}};
  return state;
}

// The Order object ends at timeInForce, and the filled destinations and settings do not appear.
TEST(AppStateJson, FilledStore) {
  std::string out;
  text::JsonWriter w(out);
  write_json(w, filled_state());
  // The internal parts (destinations, settings) never appear; the stored connected/status do.
  EXPECT_EQ(out,
            R"({"current_account":{"id":"A","accountCode":null,"paperMoney":true,"cashType":null,"tradeAssetTypes":null,"currency":null},"accounts":[{"id":"A","accountCode":null,"paperMoney":true,"cashType":null,"tradeAssetTypes":null,"currency":null},{"id":"B","accountCode":null,"paperMoney":null,"cashType":null,"tradeAssetTypes":null,"currency":null}],")"
            R"(metrics":{"availableFunds":null,"openPl":null,"equity":100.0,"initialMargin":null,"maintenanceMargin":null,"netLiquidation":null,"cashWithoutLoan":null,"stockBuyingPower":null,"settledFunds":null,"dayClosedPl":null,"dayNetPl":null,"dayOpenPl":null},"positions":[{"uid":"p1","accountId":null,"positionKey":{"instrumentId":"7","positionCode":"P-7"},"quantity":-5.0,"cost":null,"costBasis":null,"openCost":null,"marginRate":null,"time":null,"modifiedTime":null,"userLogin":null,"takeProfit":{"a":[1.5,2],")"
            R"(b":1},"stopLoss":null,"symbol":"MSFT"}],")"
            R"(orders":[{"account":null,"orderId":"1","orderCode":"C1","version":null,"clientOrderId":null,"actionCode":null,"legCount":null,"type":null,"instrument":"AAPL","status":"WORKING","finalStatus":null,"side":null,"tif":null,"legs":[{"instrument":"AAPL","positionEffect":"OPENING","price":1e-6,"legRatio":1.0,"quantity":100.0,"filledQuantity":0.0,"remainingQuantity":100.0,"averagePrice":null}],")"
            R"(issueTime":null,"transactionTime":null,"orderChainId":null,"quantity":100.0,"limitPrice":0.30000000000000004,"averagePrice":null,"filledQuantity":null,"remainingQuantity":null,"rejectReason":null,"timeInForce":null}],")"
            R"(instruments":[{"id":"7","symbol":"MSFT","description":null,"type":null,"subtype":null,"currency":null,"currencyPrecision":null,"precision":null,"pipsSize":null,"quantityIncrement":null,"quantityPrecision":null,"priceIncrement":null,"lotSize":null,"multiplier":null,"open":null,"tradingHours":null,"additionalFields":{}}],")"
            R"(prices":{"MSFT":{"symbol":"MSFT","bid":1.5,"ask":1.75,"last":null,"timestamp":1741183387042,"volume":1000}},"connected":true,"status":"Connected","short_locate_requests":[{"id":"L1","symbol":"XYZ","requestedQuantity":100,"destination":"LOC","status":"QUOTED","quote":{"availableQuantity":100,"ratePerShare":0.01,"totalCost":1.0,"expiresAt":"2025-03-05T14:03:07Z"},"createdAt":"2025-03-05T14:00:00Z"}]})");
}

}  // namespace
}  // namespace kestrune::state
