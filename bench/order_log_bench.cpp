// Cost of logging a pushed order list to a real "orders.db": one committed row per order,
// through the statement prepared once for the connection. Every iteration logs the same
// versions again, so each row replaces its earlier one and the table keeps its size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_orders.h"
#include "order_log/order_log_database.h"

namespace {

using namespace kestrune;
using bench::bench_order;

void BM_LogOrderList(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  std::vector<model::Order> orders;
  for (int i = 0; i < state.range(0); ++i) orders.push_back(bench_order(i));
  {
    auto database = order_log::OrderLogDatabase::open(std::filesystem::path(folder) / "orders.db", {});
    if (!database) throw std::runtime_error(database.error());
    for (auto _ : state) {
      if (auto written = database->insert("ACC-1", orders); !written) throw std::runtime_error(written.error());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogOrderList)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
