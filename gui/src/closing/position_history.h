#pragma once
// The fills and position reports of one position on a connection, in the order seen, and the
// position the trader may have now. A position report holds the fills up to some point of the
// sequence, but which one is not known: it may have been taken before fills seen ahead of it,
// or hold a fill whose order report reaches the program just after it (a broker may push a
// position before its order; IBKR polls positions every ten seconds and reads orders every
// 100 ms).
#include <chrono>
#include <cstddef>
#include <vector>

namespace kestrune::closing {

struct ReportTimings {
  // A report holds every fill seen this long before it arrived.
  std::chrono::milliseconds report_age_limit{15'000};
  // A report may hold a fill seen up to this long after it arrived.
  std::chrono::milliseconds fill_report_delay{1'000};
};

class PositionHistory {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Starts from a report that holds every fill before the first one recorded here.
  explicit PositionHistory(double firm_quantity) : m_firm_quantity(firm_quantity) {}

  // One rise of an order's filled quantity, signed by its side.
  void fill(double change, TimePoint seen_at);
  void report(double quantity, TimePoint arrived_at);

  // Drops what came before the last report that has become firm by `now`: one read one way
  // only, old enough that no fill it holds can still arrive. Every report ages into one
  // once no fill was seen for a while, so the history stays short.
  void settle(TimePoint now, const ReportTimings& timings);

  // The shares that fills not yet shown in the last report have taken off the position
  // (`long_side`: a long one, else a short one), read as cautiously as the reports allow:
  // 0 when every possible reading leaves the report's quantity or more.
  double unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings);

 private:
  struct Fill {
    double change;
    TimePoint seen_at;
  };
  struct Report {
    double quantity;
    TimePoint arrived_at;
  };

  // The points of the fill sequence each report can have been taken at: point k holds the
  // first k fills.
  std::vector<std::vector<std::size_t>> possible_points(const ReportTimings& timings) const;
  // What the fills up to each point add up to: point k holds the first k.
  std::vector<double> fill_sums() const;

  double m_firm_quantity;
  std::vector<Fill> m_fills;
  std::vector<Report> m_reports;
};

}  // namespace kestrune::closing
