#pragma once
// The fills and position reports of one position on a connection, in the order seen, and the
// position the trader may have now. A position report holds the fills up to some point of the
// sequence, but which one is not known: it may have been taken before fills seen ahead of it,
// or hold fills whose order reports reach the program after it (a broker may push a position
// before its order; IBKR polls positions every ten seconds and reads orders every 100 ms).
//
// A report read at point k of the sequence says what the position was before the first fill
// of the connection: its quantity less the first k fills. That start is the same for every
// report, so each report's possible points are those that agree with a possible start of the
// report before it.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace kestrune::closing {

struct ReportTimings {
  // A pushed report holds every fill seen this long before it arrived. A report the program
  // asked for holds every fill seen before it asked, however late its reply comes.
  std::chrono::milliseconds report_age_limit{15'000};
  // An earlier report may hold a fill seen up to this long after the next report arrived;
  // the last one, any fill seen so far.
  std::chrono::milliseconds fill_report_delay{3'000};
};

class PositionHistory {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Starts from a report that holds every fill before the first one recorded here.
  explicit PositionHistory(double firm_quantity);

  // One rise of an order's filled quantity, signed by its side.
  void fill(double change, TimePoint seen_at);
  // `requested_at`: when the program asked for the report; none for one the broker pushed.
  void report(double quantity, TimePoint arrived_at, std::optional<TimePoint> requested_at);

  // Keeps only what a later reading can still need: a report whose next report arrived
  // longer ago than a late fill can take is summed up in the starts it allows, and fills
  // that every report, kept or still to come, holds are summed up in one figure.
  void settle(TimePoint now, const ReportTimings& timings);

  // The shares that fills not yet shown in the last report have taken off the position
  // (`long_side`: a long one, else a short one), read as cautiously as the reports allow:
  // 0 when every possible reading leaves the report's quantity or more.
  double unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings);

  // What is kept one by one.
  std::size_t kept_fills() const { return m_fills.size(); }
  std::size_t kept_reports() const { return m_reports.size(); }

 private:
  struct Fill {
    double change;
    TimePoint seen_at;
  };
  struct Report {
    double quantity;
    TimePoint arrived_at;
    std::optional<TimePoint> requested_at;
  };
  // What a report allows the position before the first fill to have been, one value for
  // each possible point; `range` when it may be read at a point whose fills are summed up.
  struct Starts {
    std::vector<double> values;
    std::optional<std::pair<double, double>> range;
    bool allow(double start) const;
    void add(double start);
  };
  // The kept points a report can have been taken at: point k holds the kept fills before k.
  struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
    // It may also have been taken before some of the summed-up fills.
    bool before_summed = false;
  };

  Span span_of(const Report& report, std::optional<TimePoint> next_arrived_at, const ReportTimings& timings) const;
  Starts starts_of(const Report& report, std::optional<TimePoint> next_arrived_at, const Starts& previous,
                   const std::vector<double>& sums, const ReportTimings& timings) const;
  // The starts that the last report allows, read over every kept report.
  Starts last_starts(const std::vector<double>& sums, const ReportTimings& timings) const;
  // What the fills up to each kept point add up to, the summed-up ones included.
  std::vector<double> fill_sums() const;
  void sum_up_fills(TimePoint now, const ReportTimings& timings);

  // The last report no longer kept one by one (at first the one the history starts from),
  // and the starts it allows.
  double m_settled_quantity;
  Starts m_settled_starts;
  // The fills summed up: their total, the least and the most the total was after each, and
  // when the last one was seen.
  double m_summed_total = 0.0;
  double m_summed_least = 0.0;
  double m_summed_most = 0.0;
  std::optional<TimePoint> m_last_summed_seen_at;
  std::deque<Fill> m_fills;
  std::vector<Report> m_reports;
};

}  // namespace kestrune::closing
