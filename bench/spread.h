#pragma once
// Median, 99th percentile and largest of a set of timings, for the programs that print
// their own tables.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace kestrune::bench {

struct Spread {
  std::size_t count = 0;
  double median = 0;
  double p99 = 0;
  double max = 0;
};

// Nearest-rank percentiles; all zero for no values.
inline Spread spread_of(std::vector<double> values) {
  Spread spread;
  spread.count = values.size();
  if (values.empty()) return spread;
  std::ranges::sort(values);
  const auto rank = [&](double share) { return values[static_cast<std::size_t>(share * (values.size() - 1) + 0.5)]; };
  spread.median = rank(0.5);
  spread.p99 = rank(0.99);
  spread.max = values.back();
  return spread;
}

}  // namespace kestrune::bench
