#pragma once
// A fake platform with a small market behind it, so the program can be tried without a
// broker account. One paper account holds a few positions; the symbols' prices move every
// tick and subscribed symbols get quotes; orders work, then fill at their limit or at the
// quote, and move positions, cash and metrics; cancels end working orders; locate requests
// get an offer that can be accepted or declined. Every change is pushed to every push
// connection, and each new connection starts with a snapshot of the market as it stands.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_market/account_book.h"
#include "demo_market/demo_locate.h"
#include "demo_market/demo_order.h"
#include "demo_market/market_settings.h"
#include "demo_market/price_walk.h"
#include "fake_dxtrade/fake_dxtrade.h"

namespace kestrune::demo_market {

class DemoMarket {
 public:
  explicit DemoMarket(fake_dxtrade::FakeDxTradeOptions options = {}, DemoMarketSettings settings = {});
  ~DemoMarket();
  DemoMarket(const DemoMarket&) = delete;
  DemoMarket& operator=(const DemoMarket&) = delete;

  // The platform the market answers on; its other routes behave as without the market.
  fake_dxtrade::FakeDxTrade& fake() { return m_fake; }

  // The order versions the market has made: one for each order it started with, and one
  // more for each order placed, filled or cancelled since. Each is pushed the moment it is
  // made, so this is also how many distinct order versions a connection has been sent.
  std::int64_t order_versions();
  // The account's position in `symbol`, signed; 0 when it holds none.
  double held(std::string_view symbol);

 private:
  using Clock = std::chrono::steady_clock;
  using FakeReply = fake_dxtrade::FakeReply;
  using FakeRequest = fake_dxtrade::FakeRequest;

  void add_routes();
  FakeReply open_push(const FakeRequest& request);
  FakeReply place_order(const FakeRequest& request);
  FakeReply cancel_order(const FakeRequest& request);
  FakeReply close_position(const FakeRequest& request);
  FakeReply subscribe_quotes(const FakeRequest& request);
  FakeReply search(const FakeRequest& request);
  FakeReply instrument_info(const FakeRequest& request);
  FakeReply issue_locate(const FakeRequest& request);
  FakeReply accept_locate(const FakeRequest& request);
  FakeReply decline_locate(const FakeRequest& request);

  // Before the market's thread starts.
  void add_earlier_orders();
  // The rest runs with m_mutex held.
  void start_order(DemoOrder order);
  void run();
  void tick();
  void settle(Clock::time_point now);
  // The earliest order or locate time after `now`, or `fallback`.
  Clock::time_point next_due(Clock::time_point now, Clock::time_point fallback) const;
  DemoLocate* find_locate(const FakeRequest& request, std::string_view parameter);
  fake_dxtrade::FakePushScript snapshot() const;
  std::string account_frame() const;
  std::string metrics_frame() const;
  std::string quotes_frame(const std::set<std::string, std::less<>>& symbols) const;
  std::string locate_frame(const DemoLocate& locate) const;
  void broadcast(const std::string& frame);

  const DemoMarketSettings m_settings;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  PriceWalk m_prices;
  AccountBook m_book;
  std::vector<DemoOrder> m_orders;
  std::vector<DemoLocate> m_locates;
  std::set<std::string, std::less<>> m_subscribed;
  std::vector<std::shared_ptr<fake_dxtrade::FakePushConnection>> m_connections;
  std::int64_t m_next_order_id = 1001;
  std::int64_t m_next_locate_id = 5001;
  std::int64_t m_order_versions = 0;
  // Last of the state: the server stops, and no handler runs, before the state goes.
  fake_dxtrade::FakeDxTrade m_fake;
  fake_dxtrade::FakeHandler m_connector;
  std::thread m_thread;
};

}  // namespace kestrune::demo_market
