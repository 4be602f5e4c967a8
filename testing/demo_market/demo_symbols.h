#pragma once
// The instruments the demo market trades, with their opening prices.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::demo_market {

struct DemoSymbol {
  std::int64_t instrument_id = 0;
  std::string symbol;
  std::string description;
  double opening_price = 0.0;
  // Hard-to-borrow symbols need a locate before a short sale and cost more to locate.
  bool easy_to_borrow = true;
};

const std::vector<DemoSymbol>& demo_symbols();
// The symbol spelt exactly so, or nothing.
std::optional<DemoSymbol> find_demo_symbol(std::string_view symbol);

}  // namespace kestrune::demo_market
