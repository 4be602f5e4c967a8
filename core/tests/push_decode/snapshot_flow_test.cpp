/*
 * Drives a frame-receiving fixture through whole sequences of snapshot messages, then checks the
 * decoded event texts it records and the application state built from them. Each receive call
 * passes one frame. Several atmo pieces joined by + go in one call, so the tests also cover
 * messages that arrive together. The fixture's tracking_id, events and state are read only after
 * every frame is in, so each assertion sees the result of the whole sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dxtrade/push/ws_events.h"
#include "dxtrade/push/ws_frame.h"
#include "push_fixtures.h"
#include "state/app_state.h"

namespace kestrune::dxtrade::push {
namespace {

using testing::atmo;
using testing::event_lines;

const std::string uuid = "5b0e4f43-99a3-4bc5-8fb4-1e6f1c6f0f4d";

using SnapshotFlow = testing::FrameFlow;

TEST_F(SnapshotFlow, BatchedSnapshotFillsTheState) {
  // The first frame carries the uuid followed by further fields; the final check shows that only
  // the uuid becomes tracking_id.
  receive(atmo(uuid + "|60000|X|"));
  receive(atmo(R"({"type":"INSTRUMENTS","body":[{"id":7,"symbol":"AAPL"}]})") +
          atmo(R"({"type":"POSITIONS","accountId":12345,"body":[{"uid":"p1","positionKey":{"instrumentId":"7"}}]})"));
  // The ids are numbers here, and the account code holds a pipe and non-ASCII characters inside
  // the JSON text. The unknown "extra" key sits beside the body.
  receive(atmo(R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":12345,"accountCode":"ACC|1 é😀"},)"
               R"("availableAccounts":[{"id":12345},{"id":"B2"}]},"extra":{"ignored":true}})") +
          atmo(R"({"type":"ACCOUNT_METRICS","accountId":"12345","body":{"allMetrics":{"equity":1000}}})") +
          atmo(R"({"type":"ORDERS","accountId":12345,"body":[{"orderId":"o1","instruments":{"AAPL":{}},)"
               R"("quantity":-5,"createdTime":1700000000000}]})"));
  // A bare frame and a message of an unknown type follow; the count of five events below shows
  // that neither adds one.
  receive("1|X");
  receive(atmo(R"({"type":"SOMETHING_NEW","body":[1]})"));

  EXPECT_EQ(tracking_id, uuid);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0],
            "Instruments([Instrument { id: Some(\"7\"), symbol: Some(\"AAPL\"), description: None, instrument_type: "
            "None, subtype: None, currency: None, currency_precision: None, precision: None, pips_size: None, "
            "quantity_increment: None, quantity_precision: None, price_increment: None, lot_size: None, multiplier: "
            "None, open: None, trading_hours: None, additional_fields: None }])");
  // The numeric ids come out as the texts "12345" and "B2". The account code survives whole, pipe
  // included, and "extra" leaves no trace.
  EXPECT_EQ(events[2],
            "Accounts { current_account: Some(Account { id: \"12345\", account_code: Some(\"ACC|1 é😀\"), "
            "paper_money: None, cash_type: None, trade_asset_types: None, currency: None }), available_accounts: "
            "[Account { id: \"12345\", account_code: None, paper_money: None, cash_type: None, trade_asset_types: "
            "None, currency: None }, Account { id: \"B2\", account_code: None, paper_money: None, cash_type: None, "
            "trade_asset_types: None, currency: None }] }");

  // The positions waited for their account, then took the symbol of their instrument.
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].symbol, "AAPL");
  ASSERT_TRUE(state.metrics.has_value());
  // The metrics message gave its accountId as the string "12345" and still matched the account
  // that was given as a number.
  EXPECT_EQ(state.metrics->equity, 1000.0);
  ASSERT_EQ(state.orders.size(), 1u);
  const auto& order = state.orders[0];
  EXPECT_EQ(order.account, "12345");
  EXPECT_EQ(order.instrument, "AAPL");
  // A quantity of -5 becomes side SELL, and the instrument is taken from the key of the
  // instruments object.
  EXPECT_EQ(order.side, "SELL");
  // createdTime 1700000000000 ms is exactly 1'700'000'000 s, written as UTC text with whole
  // seconds.
  EXPECT_EQ(order.issue_time, "2023-11-14T22:13:20Z");
}

TEST_F(SnapshotFlow, AnUnreadableListLeavesTheStateAsItWas) {
  receive(atmo(R"({"type":"ACCOUNTS","body":{"currentAccount":{"id":"A1"},"availableAccounts":[{"id":"A1"}]}})"));
  receive(atmo(R"({"type":"POSITIONS","accountId":"A1","body":[{"uid":"p1","quantity":5}]})"));
  // The last entry has quantity "7" as a string, so the whole second list is dropped and p2 is not
  // applied on its own.
  receive(atmo(R"({"type":"POSITIONS","accountId":"A1","body":[{"uid":"p2","quantity":6},{"uid":"p3","quantity":"7"}]})"));
  // A null allMetrics decodes to nothing, so metrics, never set before, stay empty.
  receive(atmo(R"({"type":"ACCOUNT_METRICS","accountId":"A1","body":{"allMetrics":null}})"));

  EXPECT_EQ(events.size(), 2u);  // the second list and the null metrics gave none
  ASSERT_EQ(state.positions.size(), 1u);
  EXPECT_EQ(state.positions[0].uid, "p1");
  EXPECT_FALSE(state.metrics.has_value());
}

TEST_F(SnapshotFlow, AccountSwitchAfterTheSnapshot) {
  // This ACCOUNTS body is an array: the current account first, then the list of available ones,
  // where an entry may also be a two-element array of id and code.
  receive(atmo(R"({"type":"ACCOUNTS","body":[{"id":"A1"},[{"id":"A1"},["B2","CODE-B"]]]})") +
          atmo(R"({"type":"ORDERS","accountId":"A1","body":[{"orderId":"o1"}]})"));
  ASSERT_EQ(state.orders.size(), 1u);

  // The switch names B2, which is known only from the available list, so its code CODE-B comes
  // from there, and the orders loaded for A1 are cleared.
  receive(atmo(R"({"type":"ACCOUNT_SWITCHED","accountId":"A1","body":{"accountId":"B2"}})"));
  EXPECT_EQ(events.back(), R"(AccountSwitched { account_id: "B2" })");
  ASSERT_TRUE(state.current_account.has_value());
  EXPECT_EQ(state.current_account->account_code, "CODE-B");
  EXPECT_TRUE(state.orders.empty());
}

}  // namespace
}  // namespace kestrune::dxtrade::push
