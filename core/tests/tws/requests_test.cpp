// Requests against the fake TWS: what each returns, routing under concurrent callers, and
// the errors TWS reports for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tws_test_support.h"

namespace kestrune::tws {
namespace {

using testing::connect_to;
using testing::read_until_end;
using testing::sample_options;

// Each test gets its own fake serving the sample account and a client already connected to it, so
// frames counted in one test never include another's.
class TwsClientRequests : public ::testing::Test {
 protected:
  fake_tws::FakeTws fake{sample_options()};
  std::unique_ptr<TwsClient> client = connect_to(fake);
};

TEST_F(TwsClientRequests, FetchesReadTheCannedAccount) {
  auto positions = client->positions();
  ASSERT_TRUE(positions.has_value());
  // Collects rows until the PositionEnd marker; the sample account holds two positions.
  const auto rows = read_until_end<Position, PositionEnd>(*positions);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Position{"DU111", 265598, "AAPL", "STK", "NASDAQ", "USD", "AAPL", 100.0, 150.25}));
  // The second position is a short of a fractional quantity and must come through as -20.5.
  EXPECT_EQ(rows[1].quantity, -20.5);

  auto summary = client->account_summary("All", "NetLiquidation,BuyingPower");
  ASSERT_TRUE(summary.has_value());
  const auto summary_rows = read_until_end<AccountSummaryRow, AccountSummaryEnd>(*summary);
  ASSERT_EQ(summary_rows.size(), 2u);
  EXPECT_EQ(summary_rows[1].tag, "BuyingPower");
  // The value stays the text TWS sent rather than being turned into a number.
  EXPECT_EQ(summary_rows[1].value, "4e5");

  auto open_orders = client->all_open_orders();
  ASSERT_TRUE(open_orders.has_value());
  const auto orders = read_until_end<OpenOrder, OpenOrderEnd>(*open_orders);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].order_id, 7);
  EXPECT_EQ(orders[0].limit_price, 150.5);
  EXPECT_EQ(orders[0].status, "Submitted");
}

TEST_F(TwsClientRequests, LookupsAndTheirErrors) {
  const auto samples = client->matching_symbols("aa");
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), 1u);
  EXPECT_EQ((*samples)[0].description, "APPLE INC");
  // A search with no match gives an empty list, not an error.
  EXPECT_EQ(client->matching_symbols("ZZZ"), std::vector<SymbolSample>{});

  ContractSpec contract;
  contract.symbol = "AAPL";
  const auto details = client->contract_details(contract);
  ASSERT_TRUE(details.has_value());
  ASSERT_EQ(details->size(), 1u);
  // Trading hours are passed through as sent, closed days included.
  EXPECT_EQ((*details)[0].trading_hours, "20240102:0400-20240102:2000;20240103:CLOSED");
  contract.symbol = "NOPE";
  const auto unknown = client->contract_details(contract);
  ASSERT_FALSE(unknown.has_value());
  // TWS error 200 for an unknown contract becomes the lookup's error, with code and text joined.
  EXPECT_EQ(unknown.error().text, "TWS error 200: No security definition has been found for the request");
}

TEST_F(TwsClientRequests, ATextHoldingANulIsRefusedBeforeAnythingIsSent) {
  // Sent as it stands, the NUL would end the symbol and TWS would read "SELL" as the next field.
  const std::string crafted("AAPL\0SELL", 9);
  ContractSpec plain;
  plain.symbol = "AAPL";
  ContractSpec nul_symbol = plain;
  nul_symbol.symbol = crafted;
  const OrderSpec order{"BUY", 1, "LMT", 1.5, {}, "DAY", "DU111"};
  OrderSpec nul_account = order;
  nul_account.account = crafted;
  const std::string refused = "a text to send holds a NUL byte, which TWS would read as the end of its field";
  // Frames are counted now so the check at the end can show that only the final search went out.
  const auto frames_before = fake.received().size();

  // Each place call still draws an order id first, so the refusal comes from the text and not from
  // the id.
  EXPECT_EQ(client->place_order(*client->next_order_id(), nul_symbol, order).error().text, refused);
  EXPECT_EQ(client->place_order(*client->next_order_id(), plain, nul_account).error().text, refused);
  EXPECT_EQ(client->matching_symbols(crafted).error().text, refused);
  EXPECT_EQ(client->contract_details(nul_symbol).error().text, refused);
  EXPECT_EQ(client->pnl(crafted, "").error().text, refused);
  EXPECT_EQ(client->account_summary(crafted, "NetLiquidation").error().text, refused);

  // Nothing went out, not even a cancel of what was refused, and the connection still works.
  EXPECT_TRUE(client->matching_symbols("AAPL").has_value());
  const auto frames = fake.received();
  // Exactly one frame more, the search with id 81; none of the six refused calls sent anything.
  ASSERT_EQ(frames.size(), frames_before + 1);
  EXPECT_EQ(frames.back()[0], "81");
}

// Server version 100 lacks symbol search and fractional quantities. Both are refused, each naming
// the version it needs, while a whole quantity still goes out.
TEST(TwsVersionGates, RequestsAnOlderServerCannotReadAreRefusedUnsent) {
  fake_tws::FakeTws fake(sample_options(100));
  auto client = connect_to(fake);
  ContractSpec contract;
  contract.symbol = "AAPL";
  EXPECT_EQ(client->matching_symbols("AAP").error().text,
            "TWS server version 100 does not support symbol search (needs 108)");
  EXPECT_EQ(
      client->place_order(*client->next_order_id(), contract, {"BUY", 1.5, "MKT", {}, {}, "DAY", "DU111"}).error().text,
      "TWS server version 100 does not support fractional quantities (needs 101)");
  // A quantity of 2 has no fraction, so the version gate lets it through.
  ASSERT_TRUE(client->place_order(*client->next_order_id(), contract, {"BUY", 2, "MKT", {}, {}, "DAY", "DU111"}));
  ASSERT_TRUE(fake.wait_until([](const auto& frames) { return frames.back()[0] == "3"; }, std::chrono::seconds(2)));
  const auto placed = fake.received_with_id("3");
  ASSERT_EQ(placed.size(), 1u);
  // At version 100 the place frame has 90 fields; at 176 it has 115, as the concurrency test
  // checks.
  EXPECT_EQ(placed[0].size(), 90u);
  EXPECT_EQ(placed[0][18], "2") << "a whole quantity, as the integer field of this version";
  // The refused search sent nothing.
  EXPECT_EQ(fake.received_with_id("81").size(), 0u);
}

TEST_F(TwsClientRequests, CancelRepliesForKnownAndUnknownOrders) {
  auto cancel = client->cancel_order(7, "");
  ASSERT_TRUE(cancel.has_value());
  auto status = cancel->next();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(std::get<OrderStatus>(*status).status, "Cancelled");
  // A known order gets its Cancelled status, then notice 202, on the same stream.
  EXPECT_EQ(cancel->next(), Taken(ErrorNotice{7, 202, "Order Canceled - reason:"}));

  auto unknown = client->cancel_order(555, "");
  ASSERT_TRUE(unknown.has_value());
  const auto notice = unknown->next();
  ASSERT_TRUE(notice.has_value());
  // The fake does not know order 555, so it answers with notice 10147 instead of a status.
  EXPECT_EQ(std::get<ErrorNotice>(*notice).code, 10147);
  // The cancel frame holds the order id and the empty text passed to cancel_order.
  EXPECT_EQ(fake.received_with_id("4").back(), (fake_tws::Fields{"4", "1", "555", ""}));
}

// Eight threads each run five rounds of four calls on one client. Odd threads ask for AAPL and
// even ones for NOPE, so a reply routed to the wrong caller shows up as the wrong outcome.
TEST_F(TwsClientRequests, ConcurrentCallersEachGetTheirOwnReplies) {
  constexpr int callers = 8;
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        ContractSpec contract;
        contract.symbol = i % 2 ? "AAPL" : "NOPE";
        const auto details = client->contract_details(contract);
        const auto samples = client->matching_symbols("AAP");
        auto summary = client->account_summary("All", "NetLiquidation");
        const auto rows =
            summary ? read_until_end<AccountSummaryRow, AccountSummaryEnd>(*summary) : std::vector<AccountSummaryRow>{};
        const auto placed =
            client->place_order(*client->next_order_id(), contract, OrderSpec{"BUY", 1, "MKT", {}, {}, "DAY", "DU111"});
        // Odd threads must get one contract; even threads must get the TWS error 200 refusal.
        const bool details_right =
            i % 2 ? details && details->size() == 1 : !details && details.error().text.starts_with("TWS error 200:");
        if (details_right && samples && samples->size() == 1 && rows.size() == 2 && placed) {
          ++good;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // All 40 rounds must have every reply right.
  EXPECT_EQ(good, callers * 5);
  // Every frame arrived whole, whatever thread wrote it.
  EXPECT_TRUE(fake.wait_until(
      [](const auto& frames) {
        return std::count_if(frames.begin(), frames.end(), [](const auto& frame) { return frame[0] == "3"; }) ==
               callers * 5;
      },
      std::chrono::seconds(5)));
  // Each of the 40 place frames has all 115 fields, so no two writers' bytes were interleaved.
  for (const auto& frame : fake.received_with_id("3")) EXPECT_EQ(frame.size(), 115u);
}

// Four positions fetches at once must each end with both rows, whether the client runs them
// together or one after another.
TEST_F(TwsClientRequests, PositionsOfConcurrentFetchesAreEachComplete) {
  std::vector<std::thread> threads;
  std::atomic<int> complete = 0;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      auto positions = client->positions();
      if (positions && read_until_end<Position, PositionEnd>(*positions).size() == 2) ++complete;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(complete, 4);
}

}  // namespace
}  // namespace kestrune::tws
