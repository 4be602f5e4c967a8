#pragma once
// An account state of the size a busy account holds: 500 working orders (or as many as
// asked), 100 positions, 300 instruments and 50 quotes. The state benchmarks write it, and
// the state tests pin its JSON text.
#include <map>
#include <string>
#include <vector>

#include "bench_orders.h"
#include "state/app_state.h"

namespace kestrune::bench {

inline state::AppState large_state(int orders = 500) {
  state::AppState s;
  s.current_account = model::Account{"ACC-1", "ACC-1", true, "CASH", std::vector<std::string>{"STOCK"}, "USD"};
  s.accounts = {*s.current_account};
  s.metrics = model::AccountMetrics{1e5, 12.5, 1e5, 0.0, 0.0, 1e5, 1e5, 4e5, 1e5, 10.0, 20.0, 30.0};
  for (int i = 0; i < orders; ++i) s.orders.push_back(bench_order(i));
  for (int i = 0; i < 100; ++i) {
    model::Position p;
    p.uid = "P" + std::to_string(i);
    p.account_id = "ACC-1";
    p.position_key = model::PositionKey{std::to_string(i), "PC" + std::to_string(i)};
    p.quantity = 100.0 * (i % 2 ? 1 : -1);
    p.cost = 15025.5;
    p.time = 1741183387042;
    p.symbol = "SYM" + std::to_string(i);
    s.positions.push_back(p);
  }
  for (int i = 0; i < 300; ++i) {
    model::Instrument in;
    in.id = std::to_string(i);
    in.symbol = "SYM" + std::to_string(i);
    in.description = "Instrument number " + std::to_string(i);
    in.instrument_type = "STOCK";
    in.currency = "USD";
    in.precision = 2;
    in.price_increment = 0.01;
    in.lot_size = 1.0;
    in.additional_fields = std::map<std::string, std::string>{{"borrowStatus", "ETB"}};
    s.instruments.push_back(in);
  }
  for (int i = 0; i < 50; ++i) {
    const auto symbol = "SYM" + std::to_string(i);
    s.prices[symbol] = model::PriceQuote{symbol, 150.25, 150.27, 150.26, 1741183387042, 1000000};
  }
  return s;
}

}  // namespace kestrune::bench
