// Cost of the two things done for every broker event: applying it to the state and
// writing the whole state as JSON for the page.
#include <benchmark/benchmark.h>

#include "bench_state.h"
#include "state/app_state.h"
#include "text/json_writer.h"

namespace {

using namespace kestrune;
using bench::large_state;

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
