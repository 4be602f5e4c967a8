// The program's commands against the fake TWS on 127.0.0.1, through the real IBKR connect and
// TWS client: no window, everything else as in the product.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "commands/command_dispatcher.h"
#include "connection/product_connectors.h"
#include "fake_app.h"
#include "fake_tws/fake_tws.h"
#include "memory_credential_backend.h"
#include "order_log_rows.h"
#include "reply_log.h"
#include "scoped_env.h"
#include "trading/close_symbol_position.h"

namespace kestrune::connection::testing {
namespace {

using namespace std::chrono_literals;

fake_tws::FakeTwsOptions paper_account() {
  fake_tws::FakeTwsOptions options;
  options.data.accounts = {"DU111", "DU222"};
  options.data.next_order_id = 100;
  fake_tws::FakePosition position;
  position.account = "DU222";
  position.con_id = 265598;
  position.symbol = "AAPL";
  position.position = "100";
  position.average_cost = "150.25";
  options.data.positions = {position};
  options.data.open_orders = {fake_tws::working_apple_order(7, "DU111")};
  options.data.account_summary = {{"DU222", "NetLiquidation", "100000.5", "USD"}};
  options.data.pnl = {"12.5", "3", "-1"};
  return options;
}

// Whether the fake has received a message of this kind; the fake reads on its own thread.
auto has_frame(std::string message_id) {
  return [message_id = std::move(message_id)](const std::vector<fake_tws::Fields>& frames) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const fake_tws::Fields& frame) { return !frame.empty() && frame[0] == message_id; });
  };
}

// The program's commands on a dispatcher whose IBKR connect reaches `fake`, with the
// adapter's timings in milliseconds and the order log in a temporary folder.
class IbkrCommands {
 public:
  explicit IbkrCommands(const fake_tws::FakeTws& fake, ibkr::IbkrConnectSettings ibkr = fast_ibkr(),
                        app::AppSettings settings = {.event_wait = 20ms})
      : appdata("APPDATA", folder.path().string()),
        gui(std::make_shared<app::GuiState>(ibkr_config(fake))),
        dispatcher{app::CommandContext{
            app, gui, runtime, store, product_connectors(store, {}, std::move(ibkr)), std::move(settings), {}}} {}

  static ibkr::IbkrConnectSettings fast_ibkr() {
    ibkr::IbkrConnectSettings settings;
    settings.tws.connect_timeout = 2s;
    settings.tws.fetch_quiet_timeout = 1s;
    settings.threads = {.poll_slice = 5ms, .poll_slices = 2, .order_idle_sleep = 5ms};
    return settings;
  }

  app::CommandOutcome call(const std::string& command, const std::string& args = "{}") {
    const std::size_t before = replies.replies().size();
    dispatcher.dispatch(app::Invocation{command, args, "main", replies.sink(command)});
    if (!replies.wait_for(before + 1, 20s)) return std::unexpected("no reply");
    return replies.replies()[before].outcome;
  }

  // Waits for a "state-update" after the first `after` events whose text holds `needle`.
  bool wait_for_update_with(std::size_t after, std::string_view needle) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      const auto events = app->events();
      for (std::size_t i = after; i < events.size(); ++i) {
        if (events[i].event == "state-update" && events[i].payload_json.find(needle) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      app->wait_for_events(events.size() + 1, 50ms);
    }
  }

  std::filesystem::path order_log() const { return folder.path() / "kestrune" / "orders.db"; }

  const config::TempFolder folder;
  const config::ScopedEnv appdata;
  config::MemoryCredentialBackend store;
  std::shared_ptr<app::FakeApp> app = std::make_shared<app::FakeApp>();
  std::shared_ptr<app::GuiState> gui;
  app::ReplyLog replies;
  runtime::Runtime runtime;
  commands::CommandDispatcher dispatcher;

 private:
  static config::Config ibkr_config(const fake_tws::FakeTws& fake) {
    config::Config config;
    config.broker.broker_type = config::BrokerType::Ibkr;
    config.broker.gateway_address = fake.address();
    config.account.id = "DU222";
    return config;
  }
};

TEST(IbkrEndToEnd, ConnectFillsTheStateFromTheFakeTwsAndDisconnects) {
  fake_tws::FakeTws fake(paper_account());
  IbkrCommands commands(fake);
  auto call = [&](const std::string& command) { return commands.call(command); };
  const auto& gui = commands.gui;
  const auto& app = commands.app;

  ASSERT_EQ(call("connect"), "null");
  EXPECT_TRUE(gui->connected.load());
  const auto state = gui->state.load();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->current_account_id(), "DU222");
  ASSERT_EQ(state->positions.size(), 1u);
  EXPECT_EQ(state->positions[0].uid, "DU222-265598");
  // The open order of the other account, under the current one.
  ASSERT_EQ(state->orders.size(), 1u);
  EXPECT_EQ(state->orders[0].order_id, "7");
  ASSERT_TRUE(state->metrics);
  EXPECT_EQ(state->metrics->net_liquidation, 100000.5);
  EXPECT_EQ(app->events().at(0).payload_json, R"({"connected":true,"account":"DU222","status":"Connected"})");
  const auto pnl = fake.received_with_id("92");
  ASSERT_EQ(pnl.size(), 1u);
  EXPECT_EQ(pnl[0].at(2), "DU222");

  ASSERT_EQ(call("disconnect"), "null");
  EXPECT_FALSE(gui->connected.load());
}

TEST(IbkrEndToEnd, APlacedLimitOrderComesBackAsStateUpdatesIsCancelledAndEveryVersionIsLogged) {
  fake_tws::FakeTwsOptions options = paper_account();
  options.acknowledge_orders = true;
  fake_tws::FakeTws fake(options);
  IbkrCommands commands(fake);
  ASSERT_EQ(commands.call("connect"), "null");

  const std::size_t before_order = commands.app->events().size();
  const auto placed = commands.call(
      "place_order", R"({"symbol":"AAPL","side":"BUY","orderType":"LIMIT","quantity":5,"price":150.25,"tif":"DAY"})");
  ASSERT_TRUE(placed.has_value()) << placed.error();
  ASSERT_TRUE(fake.wait_until(has_frame("3"), 5s));
  const auto place_frames = fake.received_with_id("3");
  ASSERT_EQ(place_frames.size(), 1u);
  // The id the reply names (requests share the id sequence, so it depends on what the threads
  // asked for so far), the symbol and the current account.
  const std::string order_id = place_frames[0].at(1);
  EXPECT_EQ(*placed, "\"Order " + order_id + " submitted\"");
  EXPECT_NE(std::find(place_frames[0].begin(), place_frames[0].end(), "AAPL"), place_frames[0].end());
  EXPECT_NE(std::find(place_frames[0].begin(), place_frames[0].end(), "DU222"), place_frames[0].end());
  // TWS's open order and "Submitted" status reach the page.
  ASSERT_TRUE(commands.wait_for_update_with(before_order, R"("orderId":")" + order_id + "\""));

  const std::size_t before_cancel = commands.app->events().size();
  ASSERT_EQ(commands.call("cancel_order", R"({"orderChainId":")" + order_id + "\"}"),
            "\"Order " + order_id + " cancelled\"");
  ASSERT_TRUE(fake.wait_until(has_frame("4"), 5s));
  const auto cancel_frames = fake.received_with_id("4");
  ASSERT_EQ(cancel_frames.size(), 1u);
  EXPECT_EQ(cancel_frames[0].at(2), order_id);
  ASSERT_TRUE(commands.wait_for_update_with(before_cancel, R"("status":"CANCELLED")"));

  ASSERT_EQ(commands.call("disconnect"), "null");
  // The open order, its "Submitted" status and the cancel: a row each, beside the rows of
  // the open order fetched at connect.
  auto placed_rows = [&] {
    const auto rows = logged_order_versions(commands.order_log());
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.starts_with(order_id + "/"); });
  };
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (placed_rows() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(placed_rows(), 3) << ::testing::PrintToString(logged_order_versions(commands.order_log()));
}

TEST(IbkrEndToEnd, APollAnsweredLongAfterACloseFilledSellsNothingAgain) {
  // TWS takes the positions snapshot when the poll asks, fills the close just after, and
  // answers 16 s after the fill. The program's clock is the test's.
  const fake_tws::FakeTwsOptions options = paper_account();
  fake_tws::FakeTws fake(options);
  using Clock = std::chrono::steady_clock;
  const auto now = std::make_shared<std::atomic<Clock::time_point>>(Clock::now());
  const auto clock = [now] { return now->load(); };
  const auto later = [&](Clock::duration by) { now->store(now->load() + by); };
  auto ibkr = IbkrCommands::fast_ibkr();
  // A held answer is slow, not silent.
  ibkr.tws.fetch_quiet_timeout = 20s;
  ibkr.threads.clock = clock;
  IbkrCommands commands(fake, ibkr, {.event_wait = 20ms, .close_watch = {.clock = clock, .report_timings = {}}});
  ASSERT_EQ(commands.call("connect"), "null");

  // The snapshot shows the position as before the close, at an average cost that tells its
  // report apart on the page.
  fake_tws::FakePosition before_the_close = options.data.positions[0];
  before_the_close.average_cost = "150.75";
  fake.hold_position_replies({before_the_close});
  ASSERT_TRUE(fake.wait_for_held_position_reply(5s));
  later(1s);
  const std::string close_all = R"({"symbol":"AAPL","fraction":1})";
  const auto placed = commands.call("close_symbol_position", close_all);
  ASSERT_TRUE(placed && placed->starts_with("\"Order ")) << (placed ? *placed : placed.error());
  const std::string order_id = placed->substr(7, placed->find(' ', 7) - 7);
  // The fake holds the order once it has read the request.
  ASSERT_TRUE(fake.wait_until(has_frame("3"), 5s));
  const std::size_t before_fill = commands.app->events().size();
  const auto deadline = Clock::now() + 5s;
  while (!fake.fill_order(std::stoll(order_id), "150.5")) {
    ASSERT_LT(Clock::now(), deadline);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(commands.wait_for_update_with(before_fill, R"("filledQuantity":100.0)"));

  later(16s);
  const std::size_t before_reply = commands.app->events().size();
  ASSERT_TRUE(fake.release_position_reply());
  ASSERT_TRUE(commands.wait_for_update_with(before_reply, "150.75"));
  EXPECT_EQ(commands.call("close_symbol_position", close_all),
            app::CommandOutcome(std::unexpected("SELL 100 AAPL filled")));
  EXPECT_EQ(fake.received_with_id("3").size(), 1u);
  ASSERT_EQ(commands.call("disconnect"), "null");
}

TEST(IbkrEndToEnd, FailedPositionFetchesLeaveThePositionsAsLastReported) {
  // TWS answers the positions of the snapshot and of connect's refresh, then stays quiet: each
  // poll and refresh after that times out, and the account never looks flat. The quiet time
  // is the one the answered fetches need on a loaded machine, so each failure takes that long.
  fake_tws::FakeTwsOptions options = paper_account();
  options.answer_limits = {{61, 2}};
  fake_tws::FakeTws fake(options);
  IbkrCommands commands(fake);
  // Guards against a hang only: the fetches fail one quiet time after another.
  constexpr auto fetches_fail_within = 60s;
  ASSERT_EQ(commands.call("connect"), "null");
  const auto held = [&] {
    const auto state = commands.gui->state.load();
    return state && state->positions.size() == 1 && state->positions[0].quantity == 100;
  };
  ASSERT_TRUE(held());

  const auto requests = [](std::size_t count) {
    return [count](const std::vector<fake_tws::Fields>& frames) {
      return std::ranges::count_if(frames, [](const auto& frame) { return !frame.empty() && frame[0] == "61"; }) >=
             static_cast<std::ptrdiff_t>(count);
    };
  };
  // Two polls asked and unanswered, the second only once the first has given up.
  ASSERT_TRUE(fake.wait_until(requests(4), fetches_fail_within));
  EXPECT_TRUE(held());
  ASSERT_EQ(commands.call("refresh"), "null");
  EXPECT_TRUE(held());
  ASSERT_TRUE(fake.wait_until(requests(6), fetches_fail_within));
  EXPECT_TRUE(held());
  ASSERT_EQ(commands.call("disconnect"), "null");
}

// The US listing of AAPL, as the paper account holds it: what the program's own stock order
// (SMART, USD) trades.
fake_tws::FakePosition us_listing() {
  fake_tws::FakePosition stock = paper_account().data.positions.at(0);
  stock.exchange = "NASDAQ";
  return stock;
}

// TWS lists an option under the symbol of its underlying, AAPL here: a written call.
fake_tws::FakePosition written_call() {
  fake_tws::FakePosition option;
  option.account = "DU222";
  option.con_id = 700001;
  option.symbol = "AAPL";
  option.sec_type = "OPT";
  option.local_symbol = "AAPL  240119C00150000";
  option.position = "-5";
  option.average_cost = "310.5";
  return option;
}

// The same share held in another listing, which TWS lists under the symbol of the US one.
fake_tws::FakePosition other_listing(std::int64_t con_id, std::string exchange, std::string currency,
                                     std::string quantity, std::string average_cost) {
  fake_tws::FakePosition share = us_listing();
  share.con_id = con_id;
  share.exchange = std::move(exchange);
  share.currency = std::move(currency);
  share.position = std::move(quantity);
  share.average_cost = std::move(average_cost);
  return share;
}

// 200 in CAD on Toronto, its home market.
fake_tws::FakePosition home_listing() { return other_listing(38709539, "TSE", "CAD", "200", "171.4"); }

// 300 on another US market, in USD: TWS routes the program's SMART/USD order to either listing.
fake_tws::FakePosition second_us_listing() { return other_listing(265599, "NYSE", "USD", "300", "149.8"); }

// An order entered at TWS that sells 5 of the contract `held` lists, the US stock's closing
// side, and fills after the connect.
fake_tws::FakeOrder sold_at_tws(const fake_tws::FakePosition& held) {
  fake_tws::FakeOrder order = fake_tws::working_apple_order(0, "DU222");
  order.perm_id = 9001;
  order.con_id = held.con_id;
  order.sec_type = held.sec_type;
  order.exchange = held.exchange;
  order.currency = held.currency;
  order.local_symbol = held.local_symbol;
  order.action = "SELL";
  order.quantity = "5";
  return order;
}

// Where a place-order frame carries the contract and the size.
namespace place_field {
constexpr std::size_t con_id = 2, symbol = 3, sec_type = 4, exchange = 9, currency = 11, action = 16, quantity = 17;
}

struct OwnListingCase {
  const char* what;
  // As TWS lists them, in this order.
  std::vector<fake_tws::FakePosition> positions;
  // An order entered at TWS that fills after the connect.
  std::optional<fake_tws::FakeOrder> filled_at_tws;
  // The close's arguments: a close key's, or a row's Close naming its row.
  const char* args;
  // Refused with this text, else this many shares of the US listing sold.
  const char* refusal;
  const char* sold = "100";
};

void PrintTo(const OwnListingCase& row, std::ostream* out) { *out << row.what; }

class OwnListingCloses : public ::testing::TestWithParam<OwnListingCase> {};

// A close key and the US stock row's Close sell the US listing's own quantity with the
// program's own stock order, whatever other contract or listing TWS lists under its symbol
// and wherever; the Close of another contract's or listing's row, or a close of a symbol held
// only as those, is refused with nothing sent; their fills leave the US stock's close as it
// was. A symbol held in two US listings is never closed: the order could fill against either.
TEST_P(OwnListingCloses, CloseOnlyTheUsListingOfTheStock) {
  const OwnListingCase& row = GetParam();
  fake_tws::FakeTwsOptions options = paper_account();
  options.data.open_orders.clear();
  options.data.positions = row.positions;
  fake_tws::FakeTws fake(options);
  IbkrCommands commands(fake);
  ASSERT_EQ(commands.call("connect"), "null");

  if (row.filled_at_tws) {
    const std::size_t before_fill = commands.app->events().size();
    fake.fill(*row.filled_at_tws, "3.1");
    ASSERT_TRUE(commands.wait_for_update_with(before_fill, R"("status":"FILLED")"));
  }

  const auto outcome = commands.call("close_symbol_position", row.args);
  if (row.refusal) {
    EXPECT_EQ(outcome, app::CommandOutcome(std::unexpected(std::string(row.refusal))));
  } else {
    ASSERT_TRUE(outcome && outcome->starts_with("\"Order ")) << (outcome ? *outcome : outcome.error());
    ASSERT_TRUE(fake.wait_until(has_frame("3"), 5s));
  }
  ASSERT_EQ(commands.call("disconnect"), "null");
  const auto placed = fake.received_with_id("3");
  ASSERT_EQ(placed.size(), row.refusal ? 0u : 1u);
  if (!row.refusal) {
    // The program's own stock order, as ever: no contract id, SMART, USD.
    EXPECT_EQ(placed[0].at(place_field::con_id), "0");
    EXPECT_EQ(placed[0].at(place_field::symbol), "AAPL");
    EXPECT_EQ(placed[0].at(place_field::sec_type), "STK");
    EXPECT_EQ(placed[0].at(place_field::exchange), "SMART");
    EXPECT_EQ(placed[0].at(place_field::currency), "USD");
    EXPECT_EQ(placed[0].at(place_field::action), "SELL");
    EXPECT_EQ(placed[0].at(place_field::quantity), row.sold);
    // TWS takes it for the US listing (the fake records it just after reading it).
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fake.placed_orders().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    const auto routed = fake.placed_orders();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].con_id, us_listing().con_id);
  }
}

constexpr const char* close_key = R"({"symbol":"AAPL","fraction":1})";
constexpr const char* close_half_key = R"({"symbol":"AAPL","fraction":0.5})";
constexpr const char* stock_row = R"({"symbol":"AAPL","fraction":1,"securityType":"STK"})";
constexpr const char* option_row = R"({"symbol":"AAPL","fraction":1,"securityType":"OPT"})";
constexpr const char* us_row = R"({"symbol":"AAPL","fraction":1,"securityType":"STK","contractId":265598})";
constexpr const char* home_row = R"({"symbol":"AAPL","fraction":1,"securityType":"STK","contractId":38709539})";
constexpr const char* option_row_by_id = R"({"symbol":"AAPL","fraction":1,"securityType":"OPT","contractId":700001})";
constexpr const char* second_us_row = R"({"symbol":"AAPL","fraction":1,"securityType":"STK","contractId":265599})";
constexpr const char* not_a_stock = trading::not_a_stock_text.data();
const std::string held_in_cad = trading::held_in_other_currency_text("CAD");
const std::string in_two_us_listings = "Held in 2 US listings, use TWS";

const fake_tws::FakePosition us = us_listing(), call = written_call(), home = home_listing(),
                             second_us = second_us_listing();

INSTANTIATE_TEST_SUITE_P(
    IbkrEndToEnd, OwnListingCloses,
    ::testing::Values(
        OwnListingCase{"OptionFirstCloseKey", {call, us}, {}, close_key, nullptr},
        OwnListingCase{"OptionFirstStockRow", {call, us}, {}, stock_row, nullptr},
        OwnListingCase{"OptionFirstOptionRow", {call, us}, {}, option_row, not_a_stock},
        OwnListingCase{"StockFirstCloseKey", {us, call}, {}, close_key, nullptr},
        OwnListingCase{"StockFirstStockRow", {us, call}, {}, stock_row, nullptr},
        OwnListingCase{"StockFirstOptionRow", {us, call}, {}, option_row, not_a_stock},
        OwnListingCase{"OnlyTheOptionCloseKey", {call}, {}, close_key, not_a_stock},
        OwnListingCase{"OnlyTheOptionOptionRow", {call}, {}, option_row, not_a_stock},
        OwnListingCase{"AnOptionOrderEnteredAtTwsFillsCloseKey", {call, us}, sold_at_tws(call), close_key, nullptr},
        OwnListingCase{"AnOptionOrderEnteredAtTwsFillsStockRow", {us, call}, sold_at_tws(call), stock_row, nullptr},
        OwnListingCase{"HomeListingFirstCloseKey", {home, us}, {}, close_key, nullptr},
        OwnListingCase{"HomeListingFirstCloseHalfKey", {home, us}, {}, close_half_key, nullptr, "50"},
        OwnListingCase{"HomeListingFirstUsRow", {home, us}, {}, us_row, nullptr},
        OwnListingCase{"HomeListingFirstHomeRow", {home, us}, {}, home_row, held_in_cad.c_str()},
        OwnListingCase{"UsListingFirstCloseKey", {us, home}, {}, close_key, nullptr},
        OwnListingCase{"UsListingFirstCloseHalfKey", {us, home}, {}, close_half_key, nullptr, "50"},
        OwnListingCase{"UsListingFirstUsRow", {us, home}, {}, us_row, nullptr},
        OwnListingCase{"UsListingFirstHomeRow", {us, home}, {}, home_row, held_in_cad.c_str()},
        OwnListingCase{"OnlyTheHomeListingCloseKey", {home}, {}, close_key, held_in_cad.c_str()},
        OwnListingCase{"OnlyTheHomeListingCloseHalfKey", {home}, {}, close_half_key, held_in_cad.c_str()},
        OwnListingCase{"OnlyTheHomeListingHomeRow", {home}, {}, home_row, held_in_cad.c_str()},
        OwnListingCase{"AnOptionBesideBothCloseKey", {call, home, us}, {}, close_key, nullptr},
        OwnListingCase{"AnOptionBesideBothUsRow", {home, call, us}, {}, us_row, nullptr},
        OwnListingCase{"AnOptionBesideBothOptionRow", {home, us, call}, {}, option_row_by_id, not_a_stock},
        OwnListingCase{"AHomeListingOrderEnteredAtTwsFillsCloseKey", {home, us}, sold_at_tws(home), close_key, nullptr},
        OwnListingCase{"AHomeListingOrderEnteredAtTwsFillsUsRow", {us, home}, sold_at_tws(home), us_row, nullptr},
        OwnListingCase{"TwoUsListingsCloseKey", {second_us, us}, {}, close_key, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsCloseHalfKey", {second_us, us}, {}, close_half_key, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsFirstRow", {second_us, us}, {}, second_us_row, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsSecondRow", {second_us, us}, {}, us_row, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsOtherOrderCloseKey", {us, second_us}, {}, close_key, in_two_us_listings.c_str()},
        OwnListingCase{
            "TwoUsListingsOtherOrderCloseHalfKey", {us, second_us}, {}, close_half_key, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsOtherOrderFirstRow", {us, second_us}, {}, us_row, in_two_us_listings.c_str()},
        OwnListingCase{
            "TwoUsListingsOtherOrderSecondRow", {us, second_us}, {}, second_us_row, in_two_us_listings.c_str()},
        OwnListingCase{
            "TwoUsListingsStockRowWithoutItsContract", {second_us, us}, {}, stock_row, in_two_us_listings.c_str()},
        OwnListingCase{"TwoUsListingsBesideTheHomeListingCloseKey",
                       {home, second_us, us},
                       {},
                       close_key,
                       in_two_us_listings.c_str()},
        OwnListingCase{
            "TwoUsListingsBesideTheHomeListingHomeRow", {second_us, home, us}, {}, home_row, held_in_cad.c_str()}),
    [](const ::testing::TestParamInfo<OwnListingCase>& param) { return std::string(param.param.what); });

// An order entered at TWS itself, which TWS reports with order id 0, in DU222.
fake_tws::FakeOrder entered_at_tws(std::int64_t perm_id, std::string symbol, std::string action, std::string quantity) {
  fake_tws::FakeOrder order = fake_tws::working_apple_order(0, "DU222");
  order.perm_id = perm_id;
  order.symbol = std::move(symbol);
  order.action = std::move(action);
  order.remaining = quantity;
  order.quantity = std::move(quantity);
  return order;
}

struct EnteredAtTwsCase {
  const char* what;
  std::vector<fake_tws::FakeOrder> orders;
};

void PrintTo(const EnteredAtTwsCase& entered, std::ostream* out) { *out << entered.what; }

class OrdersEnteredAtTws : public ::testing::TestWithParam<EnteredAtTwsCase> {};

// Orders entered at TWS each count against a close and show as orders of their own, told
// apart by their perm ids; a cancel from one's row is refused before anything goes out.
TEST_P(OrdersEnteredAtTws, EachCountsAgainstACloseAndShowsAsAnOrderOfItsOwn) {
  fake_tws::FakeTwsOptions options = paper_account();
  options.data.open_orders = GetParam().orders;
  fake_tws::FakeTws fake(options);
  IbkrCommands commands(fake);
  ASSERT_EQ(commands.call("connect"), "null");

  EXPECT_EQ(commands.call("close_symbol_position", R"({"symbol":"AAPL","fraction":1})"),
            app::CommandOutcome(std::unexpected("SELL 100 AAPL working")));

  // The page keys its rows by chain id: the connect's state update carries both orders, each
  // with order id 0 and its perm id as its chain id. (The order stream's reports that follow
  // each carry one order.)
  const auto events = commands.app->events();
  const auto update =
      std::find_if(events.begin(), events.end(), [](const auto& event) { return event.event == "state-update"; });
  ASSERT_NE(update, events.end());
  EXPECT_NE(update->payload_json.find(R"("orderId":"0",)"), std::string::npos) << update->payload_json;
  for (const std::string chain_id : {"9001", "9002"}) {
    EXPECT_NE(update->payload_json.find(R"("orderChainId":")" + chain_id + "\""), std::string::npos)
        << update->payload_json;
  }

  EXPECT_EQ(commands.call("cancel_order", R"({"orderChainId":"9001"})"),
            app::CommandOutcome(std::unexpected("entered at TWS, use TWS")));
  ASSERT_EQ(commands.call("disconnect"), "null");
  EXPECT_TRUE(fake.received_with_id("3").empty());
  EXPECT_TRUE(fake.received_with_id("4").empty());
}

INSTANTIATE_TEST_SUITE_P(IbkrEndToEnd, OrdersEnteredAtTws,
                         ::testing::Values(EnteredAtTwsCase{"TwoSellsOfFifty",
                                                            {entered_at_tws(9001, "AAPL", "SELL", "50"),
                                                             entered_at_tws(9002, "AAPL", "SELL", "50")}},
                                           EnteredAtTwsCase{"ASellOfAHundredAndABuyOfAnotherSymbol",
                                                            {entered_at_tws(9001, "AAPL", "SELL", "100"),
                                                             entered_at_tws(9002, "MSFT", "BUY", "10")}}),
                         [](const ::testing::TestParamInfo<EnteredAtTwsCase>& param) {
                           return std::string(param.param.what);
                         });

}  // namespace
}  // namespace kestrune::connection::testing
