// An order placed while a lookup of the same session is still waiting for its reply goes
// out and is answered at once, over TLS, instead of queueing behind the lookup.
#include <gtest/gtest.h>

#include <future>

#include "fake_dxtrade/rest_routes.h"
#include "ops_test_support.h"

namespace kestrune::dxtrade {
namespace {

using fake_dxtrade::FakeReply;

TEST(OrderDuringLookup, OrderIsAnsweredWhileASymbolSearchIsHeld) {
  const test_tls::CertificateAuthority authority;
  fake_dxtrade::FakeDxTrade fake(tls_options(authority));
  const test_tls::TemporaryFile trusted(authority.certificate_pem());
  // Released by the test; should the agent queue the order behind the search, the search
  // ends at this limit first and the checks below fail.
  const auto hold = std::make_shared<fake_dxtrade::FakeHold>(std::chrono::seconds(5));
  FakeReply held_search = FakeReply::json(std::string(fake_dxtrade::search_reply));
  held_search.hold = hold;
  fake.reply("GET", "/api/suggest/multiasset", held_search);
  auto test = make_broker(fake, {.ca_file = trusted.path().string()});

  StderrCapture stderr_lines;
  auto search = std::async(std::launch::async, [&] { return test.broker.search_symbol("AB"); });
  ASSERT_TRUE(hold->wait_until_holding(std::chrono::seconds(5)));
  const auto order =
      test.broker.place_order("ABC", "BUY", "LIMIT", 100, 10.0, std::nullopt, "DAY", std::nullopt, std::nullopt);
  const bool search_still_held = search.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
  hold->release();
  const auto suggestions = search.get();
  const std::string captured = stderr_lines.finish();

  ASSERT_TRUE(order) << order.error().text();
  EXPECT_EQ(*order, fake_dxtrade::order_reply);
  EXPECT_TRUE(search_still_held);
  ASSERT_TRUE(suggestions) << suggestions.error().text();
  ASSERT_EQ(suggestions->size(), 1u);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path(), "/api/suggest/multiasset");
  EXPECT_EQ(requests[1].path(), "/api/prospectiveMetrics/orders/single");
  EXPECT_EQ(requests[2].path(), "/api/orders/single");
  // The order's two requests share a connection of their own.
  EXPECT_NE(requests[1].connection, requests[0].connection);
  EXPECT_EQ(requests[2].connection, requests[1].connection);

  // Each wire line is written whole, even while two requests are under way.
  EXPECT_EQ(tagged_lines(captured, "[wire/http-tx]").size(), 3u) << captured;
  EXPECT_EQ(tagged_lines(captured, "[wire/http-rx]").size(), 3u) << captured;
  for (const auto& line : tagged_lines(captured, "")) {
    const auto wire = line.find("[wire/");
    EXPECT_TRUE(wire == std::string::npos || wire == 0) << line;
  }
}

}  // namespace
}  // namespace kestrune::dxtrade
