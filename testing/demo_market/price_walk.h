#pragma once
// The moving prices of the demo symbols: each tick moves every mid price by a small random
// step, and the quote is a cent-rounded bid and ask around it.
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "demo_market/demo_symbols.h"

namespace kestrune::demo_market {

struct Quote {
  double bid = 0.0;
  double ask = 0.0;
  double mark = 0.0;
};

class PriceWalk {
 public:
  explicit PriceWalk(std::uint32_t seed);

  void step();
  // Every demo symbol has a quote; any other symbol gets none.
  std::optional<Quote> quote(std::string_view symbol) const;

 private:
  std::mt19937 m_random;
  std::map<std::string, double, std::less<>> m_mids;
};

// The price rounded to whole cents.
double to_cents(double price);

}  // namespace kestrune::demo_market
