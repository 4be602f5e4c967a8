// Placing, cancelling and closing through the IBKR broker: what reaches the fake TWS on
// 127.0.0.1, the replies, and every refusal.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "broker_on_fake_tws.h"
#include "ibkr/order_id_text.h"

namespace kestrune::ibkr::testing {
namespace {

using namespace std::chrono_literals;

// Where a place-order frame (server 145 and later) carries what the adapter fills in.
namespace place_field {
// Positions in the field list of a captured place frame. The test indexes that list directly, so a
// reordering of the encoder's fields shows up as a mismatch at one of these positions.
constexpr std::size_t order_id = 1, symbol = 3, sec_type = 4, exchange = 9, primary_exchange = 10, currency = 11,
                      action = 16, quantity = 17, order_type = 18, limit_price = 19, aux_price = 20, tif = 21,
                      account = 23, transmit = 27;
}

// Pairs one place_order call with the wire fields it must produce. limit_price is what the caller
// passes; wire_limit is the text TWS receives, which is empty when the field goes out blank.
struct PlaceCase {
  std::string symbol, side, order_type;
  double quantity;
  std::optional<double> limit_price;
  std::string time_in_force;
  // What goes on the wire.
  std::string action, wire_quantity, wire_type, wire_limit, wire_tif;
};

TEST(IbkrPlaceOrder, SendsTheStockOrderAndRepliesWithItsId) {
  // The second case passes a padded symbol, a lower-case side and tif, and a limit of 99 on a
  // MARKET order. The symbol is sent untouched, the side becomes SELL, the limit field stays empty
  // and gtc falls back to DAY. A zero or negative limit is sent as given, and 1e-7 goes out in
  // exponent form.
  const std::vector<PlaceCase> cases{
      {"AAPL", "BUY", "LIMIT", 10, 150.5, "GTC", "BUY", "10", "LMT", "150.5", "GTC"},
      {" aapl", "buy", "MARKET", 5, 99, "gtc", "SELL", "5", "MKT", "", "DAY"},
      {"MSFT", "SELL", "LIMIT", 1.5, 0, "IOC", "SELL", "1.5", "LMT", "0", "IOC"},
      {"X", "SHORT", "LIMIT", 2, -2.5, "GTD", "SELL", "2", "LMT", "-2.5", "DAY"},
      {"Y", "BUY", "MARKET", 0.25, std::nullopt, "", "BUY", "0.25", "MKT", "", "DAY"},
      {"Z", "BUY", "LIMIT", 3, 1e-7, "DAY", "BUY", "3", "LMT", "1e-07", "DAY"},
  };
  BrokerOnFakeTws tws;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.symbol);
    // A stop price of 12.0 is passed on every call, yet the aux price field must stay empty, as
    // checked below.
    const auto reply = tws.broker->place_order(c.symbol, c.side, c.order_type, c.quantity, c.limit_price, 12.0,
                                               c.time_in_force, "Open", "265598");
    // Ids count up from 100 on this fake's connection, one per accepted order. Case i gets 100 +
    // i, so the third case is order 102.
    const std::string id = std::to_string(100 + i);
    ASSERT_EQ(reply, "Order " + id + " submitted");
    // frames("3", i + 1) asks for the first i + 1 place frames, and at(i) takes the one this case
    // sent.
    const auto frame = tws.frames("3", i + 1).at(i);
    // Guards the direct indexing below: a frame shorter than the transmit position fails here
    // instead of being read past its end.
    ASSERT_GT(frame.size(), place_field::transmit);
    EXPECT_EQ(frame[place_field::order_id], id);
    EXPECT_EQ(frame[place_field::symbol], c.symbol);
    EXPECT_EQ(frame[place_field::sec_type], "STK");
    EXPECT_EQ(frame[place_field::exchange], "SMART");
    EXPECT_EQ(frame[place_field::primary_exchange], "");
    EXPECT_EQ(frame[place_field::currency], "USD");
    EXPECT_EQ(frame[place_field::action], c.action);
    EXPECT_EQ(frame[place_field::quantity], c.wire_quantity);
    EXPECT_EQ(frame[place_field::order_type], c.wire_type);
    EXPECT_EQ(frame[place_field::limit_price], c.wire_limit);
    EXPECT_EQ(frame[place_field::aux_price], "") << "the stop price is not used";
    EXPECT_EQ(frame[place_field::tif], c.wire_tif);
    EXPECT_EQ(frame[place_field::account], "DU111");
    EXPECT_EQ(frame[place_field::transmit], "1");
  }
}

TEST(IbkrPlaceOrder, RefusedOrdersSendNothingAndTakeNoId) {
  struct Refused {
    std::string order_type;
    std::optional<double> limit_price;
    std::string error;
  };
  // Order types are matched case-sensitively, and only LIMIT and MARKET get through. A LIMIT
  // without a price is refused for the missing price, not as an unknown type.
  const std::vector<Refused> cases{
      {"LIMIT", std::nullopt, "config error: Limit price required for LIMIT orders"},
      {"STOP_LIMIT", 10, "config error: Unsupported order type: STOP_LIMIT"},
      {"STOP_MARKET", std::nullopt, "config error: Unsupported order type: STOP_MARKET"},
      {"limit", 10, "config error: Unsupported order type: limit"},
      {"", 10, "config error: Unsupported order type: "},
  };
  BrokerOnFakeTws tws;
  for (const auto& c : cases) {
    const auto reply = tws.broker->place_order("AAPL", "BUY", c.order_type, 1, c.limit_price, std::nullopt, "DAY",
                                               std::nullopt, std::nullopt);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), c.error);
  }
  // After five refusals the first accepted order still gets 100, so a refusal takes no id. Only
  // this order's frame reached the fake.
  EXPECT_EQ(tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt,
                                    std::nullopt),
            "Order 100 submitted");
  EXPECT_EQ(tws.frames("3").size(), 1u);
}

TEST(IbkrPlaceOrder, TextsHoldingANulAreRefusedBeforeAnythingIsSent) {
  // Sent as it stands, this BUY 1 LMT would be read by TWS as a SELL 5000 MKT.
  const std::string crafted(
      "AAPL\0\0\0\0\0\0\0\0\0\0\0\0\0SELL\0"
      "5000\0MKT",
      30);
  // Every call that reaches the check ends with this text; only the prefix naming the operation
  // differs.
  const std::string refused = "a text to send holds a NUL byte, which TWS would read as the end of its field";
  BrokerOnFakeTws tws;
  // The count is taken after connecting, so only frames sent by the calls below could change it.
  const auto frames_before = tws.received_count();
  EXPECT_EQ(tws.broker->place_order(crafted, "BUY", "LIMIT", 1, 10.0, std::nullopt, "DAY", std::nullopt, std::nullopt)
                .error()
                .text(),
            "config error: Failed to place order: " + refused);
  EXPECT_EQ(tws.broker->search_symbol(crafted).error().text(), "config error: Symbol search failed: " + refused);
  EXPECT_EQ(tws.broker->get_instrument_info(crafted).error().text(),
            "config error: Contract details failed: " + refused);
  // Switching to an account whose text holds a NUL is accepted. The check fires only when a later
  // order carries that account, so the otherwise plain MARKET order below fails too.
  ASSERT_TRUE(tws.broker->switch_account(std::string("DU111\0X", 7)));
  EXPECT_EQ(
      tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt, std::nullopt)
          .error()
          .text(),
      "config error: Failed to place order: " + refused);
  // None of the four failures sent a frame, not even a partial one.
  EXPECT_EQ(tws.received_count(), frames_before);
}

TEST(IbkrPlaceOrder, OrdersPlacedAtOnceGetDistinctIds) {
  BrokerOnFakeTws tws;
  constexpr int placers = 8;
  // Eight threads call place_order at once through the same broker.
  std::vector<std::future<broker::Result<std::string>>> replies;
  for (int i = 0; i < placers; ++i) {
    replies.push_back(std::async(std::launch::async, [&] {
      return tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt,
                                     std::nullopt);
    }));
  }
  // The sets catch duplicates: two replies naming the same id would leave fewer than eight
  // entries. Equality with the ids 100..107 therefore proves each id was handed out exactly once.
  std::set<std::string> reply_texts, wire_ids, expected_texts, expected_ids;
  for (auto& reply : replies) reply_texts.insert(reply.get().value());
  for (const auto& frame : tws.frames("3", placers)) wire_ids.insert(frame.at(place_field::order_id));
  for (int id = 100; id < 100 + placers; ++id) {
    expected_texts.insert("Order " + std::to_string(id) + " submitted");
    expected_ids.insert(std::to_string(id));
  }
  EXPECT_EQ(reply_texts, expected_texts);
  EXPECT_EQ(wire_ids, expected_ids);
}

TEST(IbkrOrderOperations, NoOrderGoesOutWithAnIdOutsideTheIdsTwsTakes) {
  auto options = two_accounts();
  // Starting seven below the 32-bit maximum leaves 2147483640 through 2147483647, which is eight
  // ids. The ninth and tenth orders must fail with used_up, and only eight place frames go out.
  options.data.next_order_id = 2147483640;
  BrokerOnFakeTws tws(options);
  std::vector<std::string> replies;
  for (int i = 0; i < 10; ++i) {
    const auto reply = tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY",
                                               std::nullopt, std::nullopt);
    replies.push_back(reply ? *reply : reply.error().text());
  }
  const std::string used_up =
      "config error: Failed to place order: no order or request id left on this connection: TWS takes ids "
      "1..2147483647";
  std::vector<std::string> expected;
  for (std::int64_t id = 2147483640; id <= 2147483647; ++id)
    expected.push_back("Order " + std::to_string(id) + " submitted");
  expected.insert(expected.end(), {used_up, used_up});
  EXPECT_EQ(replies, expected);
  EXPECT_EQ(tws.frames("3", 8).size(), 8u);

  // A cancel's id reads as any 32-bit one, but only the ids TWS takes go out.
  for (const std::string id : {"0", "-5", "-2147483648"}) {
    EXPECT_EQ(tws.broker->cancel_order("DU111", id).error().text(),
              "config error: Failed to cancel order: order id " + id + " is outside the ids TWS takes (1..2147483647)");
  }
  EXPECT_TRUE(tws.fake.received_with_id("4").empty());
}

TEST(IbkrPlaceOrder, AFailedSubmitStillUsesItsId) {
  // Runs on a scripted client instead of the fake; its ids start at 1, so the expected replies and
  // log read 1 and 2.
  auto client = std::make_shared<ScriptedTwsApi>();
  IbkrBroker broker(std::make_shared<std::atomic<bool>>(false), client, "DU111");
  // place_refusal makes the client's place call fail with this text; resetting it lets the next
  // call succeed.
  client->place_refusal = "the connection to TWS is closed";
  const auto failed =
      broker.place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt, std::nullopt);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "config error: Failed to place order: the connection to TWS is closed");
  client->place_refusal.reset();
  // The second order gets 2, not 1, because the failed submit consumed id 1. The log shows that
  // both calls reached the client.
  EXPECT_EQ(
      broker.place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt, std::nullopt),
      "Order 2 submitted");
  EXPECT_EQ(client->log->calls_copy(), (std::vector<std::string>{"place_order 1", "place_order 2"}));
}

TEST(IbkrOrderId, ReadsASignedThirtyTwoBitDecimal) {
  // Accepted are one optional sign, leading zeros and -0. Refused are surrounding spaces, a second
  // sign, fractions, exponents, hex, values past the int32 range and non-ASCII digits. The minimum
  // is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases{
      {"7", 7},
      {"+42", 42},
      {"042", 42},
      {"-5", -5},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000000000001", 1},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"\u0661", std::nullopt},  // an Arabic-Indic digit
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(parse_order_id(text), id) << '"' << text << '"';
}

// Cancel ids are normalised by the parse before going out: "+7" is sent as 7 and "0100" as 100. An
// empty account does not stop the cancel.
TEST(IbkrCancelOrder, RepliesOnceTwsReportsTheOrderCancelled) {
  BrokerOnFakeTws tws;
  ASSERT_TRUE(tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt,
                                      std::nullopt));
  // The fake confirms both its open order and one placed on this connection.
  EXPECT_EQ(tws.broker->cancel_order("DU222", "+7"), "Order 7 cancelled");
  EXPECT_EQ(tws.broker->cancel_order("", "0100"), "Order 100 cancelled");
  EXPECT_EQ(tws.frames("4", 2), (std::vector<fake_tws::Fields>{{"4", "1", "7", ""}, {"4", "1", "100", ""}}));
}

// The page cancels by chain id; that of an order entered at TWS is its perm id, which no cancel
// sends as an order id. Orders of this client still cancel by their id.
TEST(IbkrCancelOrder, TheChainIdOfAnOrderEnteredAtTwsIsRefusedBeforeAnythingIsSent) {
  // Adds an order with order id 0 and perm id 555 after the fake's own open order, so get_orders
  // lists it second.
  auto options = two_accounts();
  fake_tws::FakeOrder entered = fake_tws::working_apple_order(0, "DU111");
  entered.perm_id = 555;
  options.data.open_orders.push_back(entered);
  BrokerOnFakeTws tws(options);
  const auto orders = tws.broker->get_orders();
  ASSERT_TRUE(orders);
  ASSERT_EQ(orders->size(), 2u);
  EXPECT_EQ((*orders)[1].order_chain_id, "555");

  // The refusal has kind Refused and carries no config error prefix, unlike the parse and range
  // refusals. Only the later cancel of 7 produced a frame.
  const auto refused = tws.broker->cancel_order("DU111", "555");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), broker::BrokerError::Kind::Refused);
  EXPECT_EQ(refused.error().text(), "entered at TWS, use TWS");
  EXPECT_EQ(tws.broker->cancel_order("DU111", "7"), "Order 7 cancelled");
  EXPECT_EQ(tws.frames("4"), (std::vector<fake_tws::Fields>{{"4", "1", "7", ""}}));
}

// The cancel request goes unanswered; the test plays TWS's replies once it arrived.
struct SilentCancel : BrokerOnFakeTws {
  // The default limit comes from test_limits; passing a shorter one lets the timeout tests end
  // quickly.
  explicit SilentCancel(std::chrono::milliseconds cancel_limit = test_limits().cancel_timeout)
      : BrokerOnFakeTws(silent_on_cancel(), limits(cancel_limit)) {}

  // silent_requests {4} keeps the fake from answering cancel frames, so every reply the broker
  // sees is one the test sends.
  static fake_tws::FakeTwsOptions silent_on_cancel() {
    auto options = two_accounts();
    options.silent_requests = {4};
    return options;
  }
  static tws::Settings limits(std::chrono::milliseconds cancel_limit) {
    auto settings = test_limits();
    settings.cancel_timeout = cancel_limit;
    return settings;
  }

  // Starts the cancel on its own thread, then waits in frames("4") until the cancel frame has
  // reached the fake. Replies the test plays afterwards therefore come after the broker sent its
  // cancel.
  std::future<broker::Result<std::string>> cancel(std::string order_id) {
    auto reply = std::async(std::launch::async, [this, order_id] { return broker->cancel_order("DU111", order_id); });
    frames("4");
    return reply;
  }

  // Builds a report holding only the order id and status, and encodes it at the fake's default
  // server version.
  void status(std::int64_t order_id, std::string status) {
    fake_tws::FakeOrder order;
    order.order_id = order_id;
    order.status = std::move(status);
    fake.send_to_all(fake_tws::order_status(fake_tws::FakeTwsOptions{}.server_version, order));
  }
  // Sends an error message with the given code, tied to the order id.
  void notice(std::int64_t order_id, int code, const std::string& message) {
    fake.send_to_all(fake_tws::error_message(fake_tws::FakeTwsOptions{}.server_version, order_id, code, message));
  }
};

TEST(IbkrCancelOrder, WaitsPastOtherStatusesAndNoticesForTheConfirmation) {
  // A fresh broker and fake for each confirmation text keeps the two runs from sharing state.
  for (const std::string confirmation : {"Cancelled", "ApiCancelled"}) {
    SilentCancel tws;
    auto reply = tws.cancel("7");
    tws.status(7, "PendingCancel");
    tws.notice(7, 399, "Order message: warning");
    tws.status(8, "Cancelled");  // another order's
    tws.status(7, "Submitted");
    // Only this status ends the wait; the four reports before it are passed over.
    tws.status(7, confirmation);
    EXPECT_EQ(reply.get(), "Order 7 cancelled") << confirmation;
  }
}

TEST(IbkrCancelOrder, ACancelTwsRefusesEndsAtOnceWithItsNotice) {
  // The limit is far off: the refusal, not the limit, ends each wait.
  const auto started = std::chrono::steady_clock::now();
  {
    // TWS's answer for an order it does not know is a notice only.
    BrokerOnFakeTws tws;
    // Without silent_requests the fake answers the unknown order 555 with notice 10147. That
    // notice becomes the error text, without the config error prefix.
    EXPECT_EQ(tws.broker->cancel_order("DU111", "555").error().text(),
              "Failed to cancel order: TWS error 10147: OrderId 555 that needs to be cancelled is not "
              "found.");
  }
  {
    SilentCancel tws;
    auto reply = tws.cancel("7");
    // Code 2109 is passed over; 161 ends the wait at once with its text.
    tws.notice(7, 2109, "Order Event Warning: Attribute 'Outside Regular Trading Hours' is ignored");
    tws.notice(7, 161, "Cancel attempted when order is not in a cancellable state.");
    EXPECT_EQ(reply.get().error().text(),
              "Failed to cancel order: TWS error 161: Cancel attempted when order is not in a "
              "cancellable state.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(IbkrCancelOrder, AnUnconfirmedCancelIsAnError) {
  // Every unconfirmed cancel shares this prefix. What follows the order id tells why: the timeout,
  // the last notice seen, or the connection's end.
  const std::string unconfirmed = "config error: Failed to cancel order: no cancel confirmation from TWS for order ";
  {
    auto limits = test_limits();
    limits.cancel_timeout = 100ms;
    auto options = two_accounts();
    options.silent_requests = {4};
    BrokerOnFakeTws tws(options, limits);
    // "042" is parsed to 42, which names both the error and the cancel frame.
    EXPECT_EQ(tws.broker->cancel_order("DU111", "042").error().text(), unconfirmed + "42: timed out waiting for TWS");
    EXPECT_EQ(tws.frames("4"), (std::vector<fake_tws::Fields>{{"4", "1", "42", ""}}));
  }
  {
    // Statuses that keep coming do not stretch the limit; the last notice explains.
    SilentCancel tws(1s);
    auto reply = tws.cancel("7");
    tws.notice(7, 399, "Order message: warning");
    // Filled is not a cancel confirmation, so it does not end the wait.
    tws.status(7, "Filled");
    const auto started = std::chrono::steady_clock::now();
    while (reply.wait_for(20ms) != std::future_status::ready) {
      tws.status(7, "Filled");
      ASSERT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
    // The error names notice 399, the last one seen, instead of the timeout.
    EXPECT_EQ(reply.get().error().text(), unconfirmed + "7: TWS error 399: Order message: warning");
  }
  {
    SilentCancel tws(100ms);
    // With no reply at all, the 100ms limit ends the wait with the timeout text.
    EXPECT_EQ(tws.cancel("7").get().error().text(), unconfirmed + "7: timed out waiting for TWS");
  }
  {
    SilentCancel tws;
    auto reply = tws.cancel("7");
    // Closing the connection ends the wait, and the error gives a reason other than the timeout.
    tws.fake.disconnect_all();
    const auto text = reply.get().error().text();
    EXPECT_TRUE(text.starts_with(unconfirmed + "7: ")) << text;
    EXPECT_NE(text, unconfirmed + "7: timed out waiting for TWS");
  }
}

TEST(IbkrCancelOrder, AnInvalidIdIsRefusedBeforeAnythingIsSent) {
  BrokerOnFakeTws tws;
  // Each text fails the parse, so the message is Invalid order ID rather than the range message.
  for (const std::string id : {"abc", "", " 1", "2147483648"}) {
    const auto reply = tws.broker->cancel_order("DU111", id);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "config error: Invalid order ID: " + id);
  }
  // After disconnect an unparsable id still gets the parse error, so the id is checked before the
  // connection.
  tws.broker->disconnect();
  EXPECT_EQ(tws.broker->cancel_order("DU111", "x").error().text(), "config error: Invalid order ID: x");
  EXPECT_TRUE(tws.fake.received_with_id("4").empty());
}

TEST(IbkrCancelOrder, AWaitingCancelKeepsItsConnectionThroughDisconnect) {
  SilentCancel tws;
  // Disconnect does not end a cancel that is already waiting: the confirmation sent afterwards
  // still reaches it, and the cancel succeeds.
  auto reply = tws.cancel("7");
  tws.broker->disconnect();
  tws.status(7, "Cancelled");
  EXPECT_EQ(reply.get(), "Order 7 cancelled");
}

TEST(IbkrClosePosition, RefusesAndSendsNothing) {
  BrokerOnFakeTws tws;
  const std::size_t before = tws.received_count();
  // close_position is refused here and names the symbol, pointing to close_symbol_position.
  const auto reply = tws.broker->close_position("265598", "AAPL");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text(), "config error: Use close_symbol_position for AAPL instead");
  // The pause gives any late frame time to reach the fake before the count is compared.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(tws.received_count(), before);
}

TEST(IbkrOrderOperations, FailAfterDisconnectButRefusalsComeFirst) {
  BrokerOnFakeTws tws;
  tws.broker->disconnect();
  const std::string gone = "config error: IBKR client disconnected";
  EXPECT_EQ(
      tws.broker->place_order("AAPL", "BUY", "MARKET", 1, std::nullopt, std::nullopt, "DAY", std::nullopt, std::nullopt)
          .error()
          .text(),
      gone);
  // An unsupported order type is refused before the disconnect check, so this call reports the
  // type, not the lost connection.
  EXPECT_EQ(tws.broker->place_order("AAPL", "BUY", "STOP_LIMIT", 1, 1.0, 1.0, "DAY", std::nullopt, std::nullopt)
                .error()
                .text(),
            "config error: Unsupported order type: STOP_LIMIT");
  // A parsable id gets past the parse and reaches the disconnect check.
  EXPECT_EQ(tws.broker->cancel_order("DU111", "7").error().text(), gone);
  EXPECT_EQ(tws.broker->close_position("", "AAPL").error().text(),
            "config error: Use close_symbol_position for AAPL instead");
}

}  // namespace
}  // namespace kestrune::ibkr::testing
