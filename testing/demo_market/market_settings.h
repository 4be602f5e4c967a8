#pragma once
// The pace of the demo market: every wait is a setting, so tests run it in milliseconds.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::demo_market {

// An account the platform lists beside the demo account; the market keeps no book of its
// own for it.
struct ListedAccount {
  std::string id;
  std::string code;
  bool paper_money = true;
};

struct DemoMarketSettings {
  // How often prices move and subscribed symbols get a quote.
  std::chrono::milliseconds tick_interval{250};
  // How long a new order works before it may fill.
  std::chrono::milliseconds fill_delay{800};
  // How long a locate request waits for its offer, and how long the offer stands.
  std::chrono::milliseconds locate_quote_delay{1'500};
  std::chrono::milliseconds locate_offer_lifetime{60'000};
  // The same seed gives the same price path.
  std::uint32_t seed = 20'240'601;
  // More accounts to list after the demo account, which stays the current one.
  std::vector<ListedAccount> more_accounts{};
  // Orders the account placed and cancelled before the market opened: a long order list
  // from the start, as a busy day leaves one, with the book unchanged.
  std::size_t earlier_orders = 0;
};

}  // namespace kestrune::demo_market
