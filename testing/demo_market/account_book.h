#pragma once
// The demo account's money and positions: fills move cash and positions at their average
// price, a reducing fill realises profit or loss, and the metrics follow the marks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::demo_market {

struct BookPosition {
  std::string symbol;
  std::int64_t instrument_id = 0;
  double quantity = 0.0;  // negative when short
  double average_price = 0.0;
};

struct BookMetrics {
  double equity = 0.0;
  double cash = 0.0;
  double open_pl = 0.0;
  double day_closed_pl = 0.0;
  double initial_margin = 0.0;
  double available_funds = 0.0;
  double stock_buying_power = 0.0;
};

class AccountBook {
 public:
  explicit AccountBook(double cash) : m_cash(cash) {}

  // A fill of `quantity` (negative sells) at `price`. A position that reaches zero is gone;
  // one that flips sides opens again at the fill price.
  void apply_fill(std::string_view symbol, std::int64_t instrument_id, double quantity, double price);

  // In the order positions were opened.
  const std::vector<BookPosition>& positions() const { return m_positions; }
  const BookPosition* position(std::string_view symbol) const;
  // `mark` gives the current price of a symbol.
  BookMetrics metrics(const std::function<double(std::string_view)>& mark) const;

 private:
  double m_cash;
  double m_realised = 0.0;
  std::vector<BookPosition> m_positions;
};

}  // namespace kestrune::demo_market
