/*
 * Keeps the demo account's cash, realised profit and open positions in the order they were opened.
 * apply_fill moves cash by the fill's value and then averages, reduces, closes or flips that
 * symbol's position; metrics values the positions at marks supplied by the caller.
 */
#include "demo_market/account_book.h"

#include <algorithm>
#include <cmath>

namespace kestrune::demo_market {
namespace {

// Quantities are whole shares; this only absorbs floating-point residue.
constexpr double no_quantity = 1e-9;
// Reg T: half the position's value is margin, and buying power is twice the free funds.
constexpr double initial_margin_rate = 0.5;
constexpr double buying_power_multiple = 2.0;

bool is_zero(double quantity) { return std::abs(quantity) < no_quantity; }

}  // namespace

const BookPosition* AccountBook::position(std::string_view symbol) const {
  const auto found =
      std::find_if(m_positions.begin(), m_positions.end(), [&](const BookPosition& p) { return p.symbol == symbol; });
  return found == m_positions.end() ? nullptr : &*found;
}

void AccountBook::apply_fill(std::string_view symbol, std::int64_t instrument_id, double quantity, double price) {
  // A buy (positive quantity) lowers cash and a sell raises it: buying 10 shares at 50 takes 500.
  m_cash -= quantity * price;
  auto found =
      std::find_if(m_positions.begin(), m_positions.end(), [&](const BookPosition& p) { return p.symbol == symbol; });
  if (found == m_positions.end()) {
    m_positions.push_back({std::string(symbol), instrument_id, quantity, price});
    return;
  }
  BookPosition& held = *found;
  const double after = held.quantity + quantity;
  // On the same side the average is weighted: 100 at 10 plus 100 at 12 gives 200 at 11. Otherwise
  // the smaller size is closed: 100 long at 10 selling 150 at 12 realises 100 × 2 = 200, and the
  // 50 short left over opens at 12.
  if (held.quantity * quantity > 0) {
    held.average_price = (held.quantity * held.average_price + quantity * price) / after;
  } else {
    const double closed = std::min(std::abs(quantity), std::abs(held.quantity));
    m_realised += closed * (price - held.average_price) * (held.quantity > 0 ? 1.0 : -1.0);
    if (!is_zero(after) && after * held.quantity < 0) held.average_price = price;
  }
  held.quantity = after;
  // A position within the tolerance of zero is removed, so position() then returns null for it.
  if (is_zero(after)) m_positions.erase(found);
}

BookMetrics AccountBook::metrics(const std::function<double(std::string_view)>& mark) const {
  BookMetrics metrics;
  double value = 0.0;
  double exposure = 0.0;
  for (const auto& position : m_positions) {
    const double price = mark(position.symbol);
    value += position.quantity * price;
    // Exposure counts long and short positions alike by absolute value.
    exposure += std::abs(position.quantity * price);
    metrics.open_pl += position.quantity * (price - position.average_price);
  }
  metrics.cash = m_cash;
  metrics.equity = m_cash + value;
  metrics.day_closed_pl = m_realised;
  // Equity 30,000 with 20,000 of exposure gives 10,000 of margin, 20,000 available and 40,000 of
  // buying power; buying power never goes below zero.
  metrics.initial_margin = exposure * initial_margin_rate;
  metrics.available_funds = metrics.equity - metrics.initial_margin;
  metrics.stock_buying_power = std::max(0.0, metrics.available_funds * buying_power_multiple);
  return metrics;
}

}  // namespace kestrune::demo_market
