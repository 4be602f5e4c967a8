/*
 * Holds the fixed table of demo instruments, built once on first use and shared by every caller,
 * and finds one of them by its symbol.
 */
#include "demo_market/demo_symbols.h"

#include <algorithm>

namespace kestrune::demo_market {

const std::vector<DemoSymbol>& demo_symbols() {
  // Of these five, GME alone is hard to borrow.
  static const std::vector<DemoSymbol> symbols{
      {7, "AAPL", "Apple Inc.", 189.50, true},
      {8, "GME", "GameStop Corp.", 21.45, false},
      {9, "MSFT", "Microsoft Corp.", 415.20, true},
      {10, "TSLA", "Tesla Inc.", 242.80, true},
      {11, "SPY", "SPDR S&P 500 ETF Trust", 528.10, true},
  };
  return symbols;
}

std::optional<DemoSymbol> find_demo_symbol(std::string_view symbol) {
  const auto& symbols = demo_symbols();
  const auto found =
      std::find_if(symbols.begin(), symbols.end(), [&](const DemoSymbol& s) { return s.symbol == symbol; });
  // The comparison is exact and case-sensitive, so "aapl" finds nothing.
  if (found == symbols.end()) return std::nullopt;
  return *found;
}

}  // namespace kestrune::demo_market
