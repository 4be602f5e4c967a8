#include "demo_market/price_walk.h"

#include <algorithm>
#include <cmath>

namespace kestrune::demo_market {
namespace {

// About five basis points a tick: a visible move a few times a second, without drifting far
// in a demo's few minutes.
constexpr double step_fraction = 0.0005;
constexpr double spread_fraction = 0.0002;
constexpr double cent = 0.01;

}  // namespace

double to_cents(double price) { return std::round(price * 100.0) / 100.0; }

PriceWalk::PriceWalk(std::uint32_t seed) : m_random(seed) {
  for (const auto& symbol : demo_symbols()) m_mids.emplace(symbol.symbol, symbol.opening_price);
}

void PriceWalk::step() {
  std::normal_distribution<double> move(0.0, step_fraction);
  for (auto& [symbol, mid] : m_mids) mid = std::max(cent, mid * (1.0 + move(m_random)));
}

std::optional<Quote> PriceWalk::quote(std::string_view symbol) const {
  const auto found = m_mids.find(symbol);
  if (found == m_mids.end()) return std::nullopt;
  const double mid = found->second;
  const double spread = std::max(cent, to_cents(mid * spread_fraction));
  const double bid = std::max(cent, to_cents(mid - spread / 2));
  return Quote{bid, to_cents(bid + spread), to_cents(mid)};
}

}  // namespace kestrune::demo_market
