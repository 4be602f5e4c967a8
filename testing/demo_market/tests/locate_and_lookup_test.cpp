// Short locates and symbol lookups on the demo market through the real dxTrade client.
#include <gtest/gtest.h>

#include "market_session.h"

namespace kestrune::demo_market::testing {
namespace {

using broker::event::ShortLocateUpdate;
using model::ShortLocateStatus;

// Builds the predicate for next<>: it matches an update only when both its symbol and its status
// are the ones given.
std::function<bool(const ShortLocateUpdate&)> locate_of(const std::string& symbol, ShortLocateStatus status) {
  return
      [symbol, status](const ShortLocateUpdate& u) { return u.request.symbol == symbol && u.request.status == status; };
}

using LocateAndLookupTest = MarketSession;

TEST_F(LocateAndLookupTest, ALocateIsQuotedAndTheOfferCanBeAcceptedOnce) {
  ASSERT_TRUE(broker->request_short_locate("GME", 300, "DEMO_SHORT_LOCATE"));
  // The pending update carries no quote. The offer arrives later, as a separate update with the
  // same request id.
  const auto pending = next<ShortLocateUpdate>(locate_of("GME", ShortLocateStatus::Pending));
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->request.quote);
  const auto quoted = next<ShortLocateUpdate>(locate_of("GME", ShortLocateStatus::Quoted));
  ASSERT_TRUE(quoted);
  const auto& request = quoted->request;
  EXPECT_EQ(request.id, pending->request.id);
  EXPECT_EQ(request.requested_quantity, 300);
  EXPECT_EQ(request.destination, "DEMO_SHORT_LOCATE");
  ASSERT_TRUE(request.quote);
  EXPECT_EQ(request.quote->available_quantity, 300);
  // GME is hard to borrow, so it gets the higher rate, and 300 shares at 0.03 come to a total cost
  // of 9.0.
  EXPECT_EQ(request.quote->rate_per_share, 0.03);  // hard to borrow
  EXPECT_EQ(request.quote->total_cost, 9.0);
  EXPECT_FALSE(request.quote->expires_at.empty());

  ASSERT_TRUE(broker->accept_short_locate(request.id));
  ASSERT_TRUE(next<ShortLocateUpdate>(locate_of("GME", ShortLocateStatus::Accepted)));
  // Accepting the same offer a second time fails, and the error text says there is no offer to
  // accept.
  const auto again = broker->accept_short_locate(request.id);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().text().find("has no offer to accept"), std::string::npos) << again.error().text();
}

TEST_F(LocateAndLookupTest, ADeclinedLocateGetsNoOfferAndBadRequestsAreRefused) {
  ASSERT_TRUE(broker->request_short_locate("TSLA", 100, "DEMO_SHORT_LOCATE"));
  const auto pending = next<ShortLocateUpdate>(locate_of("TSLA", ShortLocateStatus::Pending));
  ASSERT_TRUE(pending);
  ASSERT_TRUE(broker->decline_short_locate(pending->request.id));
  ASSERT_TRUE(next<ShortLocateUpdate>(locate_of("TSLA", ShortLocateStatus::Declined)));
  // Once the request is declined, no quoted update for it arrives within 150 ms.
  EXPECT_FALSE(next<ShortLocateUpdate>(locate_of("TSLA", ShortLocateStatus::Quoted), 150ms));

  // An unknown symbol, a zero quantity and an unknown locate id are each refused.
  EXPECT_FALSE(broker->request_short_locate("NOPE", 100, ""));
  EXPECT_FALSE(broker->request_short_locate("GME", 0, ""));
  EXPECT_FALSE(broker->accept_short_locate("999"));
}

TEST_F(LocateAndLookupTest, LookupsKnowTheMarketsSymbolsAndTheirBorrowStatus) {
  // Of the demo symbols, only MSFT contains "MS". The id comes back as the instrument id written
  // as text.
  const auto found = broker->search_symbol("MS");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->at(0).name, "MSFT");
  EXPECT_EQ(found->at(0).id, "9");

  const auto gme = broker->get_instrument_info("GME");
  ASSERT_TRUE(gme);
  EXPECT_EQ(gme->description, "GameStop Corp.");
  // The borrow flag comes back as the text "false", just as the wire sends it.
  EXPECT_EQ(gme->additional_fields.value().at("VISION_EASY_TO_BORROW"), "false");

  // A search with no match gives an empty list, while instrument info for an unknown symbol is an
  // error.
  EXPECT_TRUE(broker->search_symbol("ZZ").value().empty());
  EXPECT_FALSE(broker->get_instrument_info("ZZZ"));
}

}  // namespace
}  // namespace kestrune::demo_market::testing
