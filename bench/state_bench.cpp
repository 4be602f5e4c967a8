// Cost of the two things done for every broker event: applying it to the state and
// writing the whole state as JSON for the page.
#include <benchmark/benchmark.h>

#include "bench_orders.h"
#include "state/app_state.h"
#include "text/json_writer.h"

namespace {

using namespace kestrune;
using bench::bench_order;

state::AppState large_state() {
  state::AppState s;
  s.current_account = model::Account{"ACC-1", "ACC-1", true, "CASH", std::vector<std::string>{"STOCK"}, "USD"};
  s.accounts = {*s.current_account};
  s.metrics = model::AccountMetrics{1e5, 12.5, 1e5, 0.0, 0.0, 1e5, 1e5, 4e5, 1e5, 10.0, 20.0, 30.0};
  for (int i = 0; i < 500; ++i) s.orders.push_back(bench_order(i));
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

void BM_ApplyPriceUpdate(benchmark::State& bench) {
  auto s = large_state();
  const state::StateLineSink no_lines;
  double bid = 150.0;
  for (auto _ : bench) {
    bid += 0.01;
    benchmark::DoNotOptimize(s.apply_event(broker::event::PriceUpdate{model::PriceQuote{
                                               "SYM7", bid, bid + 0.02, std::nullopt, 1741183387042, std::nullopt}},
                                           no_lines));
  }
}
BENCHMARK(BM_ApplyPriceUpdate);

void BM_WriteStateJson(benchmark::State& bench) {
  const auto s = large_state();
  std::string out;
  for (auto _ : bench) {
    out.clear();
    text::JsonWriter w(out);
    write_json(w, s);
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * out.size()));
  bench.counters["json_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WriteStateJson);

}  // namespace
