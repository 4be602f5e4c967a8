#pragma once
// The order books of a LADDER message, as the server sends them.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::dxtrade::push {

struct LadderSymbolWire {
  std::string symbol;
  // The order-book model; only "ORDER" books become depth updates.
  std::string model_filter;

  friend bool operator==(const LadderSymbolWire&, const LadderSymbolWire&) = default;
};

// One exchange's share of a price level.
struct LadderExchangeWire {
  std::string exchange_code;
  std::int64_t size = 0;

  friend bool operator==(const LadderExchangeWire&, const LadderExchangeWire&) = default;
};

struct LadderLevelWire {
  double price = 0.0;
  std::int64_t size = 0;
  std::vector<LadderExchangeWire> market_maker_t_os;

  friend bool operator==(const LadderLevelWire&, const LadderLevelWire&) = default;
};

struct LadderBookWire {
  LadderSymbolWire order_book_symbol;
  std::vector<LadderLevelWire> bids;
  std::vector<LadderLevelWire> asks;

  friend bool operator==(const LadderBookWire&, const LadderBookWire&) = default;
};

}  // namespace kestrune::dxtrade::push
