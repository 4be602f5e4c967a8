// Throughput of the JSON writer on the values the state payloads are made of.
#include <benchmark/benchmark.h>

#include "text/json_writer.h"

namespace {

void BM_WriteRealsAndStrings(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    kestrune::text::JsonWriter w(out);
    w.begin_array();
    for (int i = 0; i < 1000; ++i) {
      w.real(150.25 + i).string("AAPL order 12345").integer(std::int64_t{1741183387042} + i);
    }
    w.end_array();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteRealsAndStrings);

}  // namespace
