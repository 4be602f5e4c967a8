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
//
// What a close reads depends only on the reports and fills seen and when they came, never on
// when it was read: a report is let go only once it reads as it will from then on.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "closing/summed_totals.h"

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

  // Starts from a report that holds every fill before the first one recorded here, or with
  // none from no report at all: the position before the first fill may have been anything,
  // and the first report reads at any point of its span.
  explicit PositionHistory(std::optional<double> firm_quantity);

  // One rise of an order's filled quantity, signed by its side.
  void fill(double change, TimePoint seen_at);
  // `requested_at`: when the program asked for the report; none for one the broker pushed.
  void report(double quantity, TimePoint arrived_at, std::optional<TimePoint> requested_at);

  // Keeps only what a later reading can still need: a report whose next report arrived
  // longer ago than a late fill can take is summed up in the starts it allows, and fills
  // that every report, kept or still to come, holds are summed up in their totals. Called
  // as reports arrive.
  void settle(TimePoint now, const ReportTimings& timings);

  // The shares that fills not yet shown in the last report have taken off the position
  // (`long_side`: a long one, else a short one), read as cautiously as the reports allow:
  // 0 when every possible reading leaves the report's quantity or more.
  double unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings);

  // What is kept one by one.
  std::size_t kept_fills() const { return m_fills.size(); }
  std::size_t kept_reports() const { return m_reports.size(); }
  std::size_t kept_totals() const { return m_summed.kept(); }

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
  // Where a report's possible points begin: at `point` or later (points count the fills of
  // the connection before them), and at a total that still stood at `since` or later.
  struct From {
    std::size_t point = 0;
    TimePoint since;
  };
  // A report that no point fits: any total from its first point to the last one read with it.
  struct Unfitted {
    double quantity;
    From from;
  };
  // What a report allows the position before the first fill to have been.
  struct Starts {
    // Each possible start, one by one.
    std::vector<double> values;
    // It may also have been taken before fills summed up since, read from their totals.
    std::optional<SummedTotals::Extremes> range;
    std::optional<Unfitted> unfitted;
  };
  struct Reading {
    Starts starts;
    // The one point it reads at, if so.
    std::optional<std::size_t> only_point;
  };
  // A report that reads at one point: the reports after it hold every fill it held.
  struct Firm {
    std::size_t point;
    TimePoint arrived_at;
  };

  // The reading of the kept report `at`, given what the reports before it allow.
  Reading reading_of(std::size_t at, const Starts& previous, const std::vector<double>& sums,
                     const ReportTimings& timings) const;
  // A pushed report, or one asked for once the report that arrived at `arrived_at` was in,
  // was taken after that one and holds every fill it held.
  static bool taken_after(const Report& report, TimePoint arrived_at);
  From from_of(const Report& report, const ReportTimings& timings) const;
  // The last point the kept report `at` may read at.
  std::size_t last_point(std::size_t at, const ReportTimings& timings) const;
  // The last point the report after `at`, when taken after it, reads at by what the reports
  // before `at` allow (`allowed`): it was taken before every fill past that point. None when
  // no such report reads anywhere.
  std::optional<std::size_t> next_last_read(std::size_t at, const std::function<bool(double)>& allowed,
                                            const std::vector<double>& sums, const ReportTimings& timings) const;
  // The first kept point at or after `from`, and whether totals summed up lie after it too.
  std::size_t first_kept_point(const From& from) const;
  bool reaches_summed(const From& from) const;
  // The least and the most total from `from` to point `upto`.
  SummedTotals::Extremes totals_between(const From& from, std::size_t upto, const std::vector<double>& sums) const;
  // What the fills up to each kept point add up to; entry i is point `m_summed_fills` + i.
  std::vector<double> fill_sums() const;
  // Lets go of every report that reads as it will from now on.
  void firm_up(TimePoint now, const ReportTimings& timings);
  void sum_up_fills(TimePoint now, const ReportTimings& timings);

  // The last report no longer kept one by one (at first the one the history starts from,
  // if any), and the starts it allows.
  std::optional<double> m_settled_quantity;
  Starts m_settled_starts;
  std::optional<Firm> m_firm;
  // The fills summed up: how many, their total, the totals they made and when the last was seen.
  std::size_t m_summed_fills = 0;
  double m_summed_total = 0.0;
  SummedTotals m_summed;
  std::optional<TimePoint> m_last_summed_seen_at;
  std::deque<Fill> m_fills;
  std::vector<Report> m_reports;
};

}  // namespace kestrune::closing
