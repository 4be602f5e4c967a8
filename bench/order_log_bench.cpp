// Cost of logging a pushed order list to a real "orders.db": one committed row per order,
// through the statement prepared once for the connection. Every iteration logs the same
// versions again, so each row replaces its earlier one and the table keeps its size. The
// anchor is the disk itself: a page written and flushed with fdatasync in the same folder,
// the rate a log that flushed every row could not beat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "bench_orders.h"
#include "order_log/order_log_database.h"
#include "scoped_env.h"

namespace {

using namespace kestrune;
using bench::bench_order;

void BM_LogOrderList(benchmark::State& state) {
  config::TempFolder folder;
  std::vector<model::Order> orders;
  for (int i = 0; i < state.range(0); ++i) orders.push_back(bench_order(i));
  {
    auto database = order_log::OrderLogDatabase::open(folder.path() / "orders.db", {}, [] { return false; });
    if (!database) throw std::runtime_error(database.error().text);
    for (auto _ : state) {
      for (const model::Order& order : orders) {
        if (auto written = database->insert("ACC-1", order); !written) {
          throw std::runtime_error(written.error().text);
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogOrderList)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FlushAPage(benchmark::State& state) {
  config::TempFolder folder;
  const std::string page(4096, 'x');
  const int fd = ::open((folder.path() / "page").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("open failed");
  for (auto _ : state) {
    if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) || ::fdatasync(fd) != 0) {
      throw std::runtime_error("write or fdatasync failed");
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlushAPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
