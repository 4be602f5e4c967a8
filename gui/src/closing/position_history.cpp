#include "closing/position_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::closing {
namespace {

// Quantities are sums of a few share counts; fractional shares may leave rounding behind.
double tolerance(double a, double b) { return 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

bool same_quantity(double a, double b) { return std::fabs(a - b) <= tolerance(a, b); }

bool within(double start, const SummedTotals::Extremes& starts) {
  return start >= starts.least - tolerance(start, starts.least) && start <= starts.most + tolerance(start, starts.most);
}

void add_start(std::vector<double>& values, double start) {
  if (std::ranges::none_of(values, [&](double value) { return same_quantity(value, start); })) values.push_back(start);
}

// The starts a report of `quantity` allows when read at totals between these.
SummedTotals::Extremes starts_at(double quantity, const SummedTotals::Extremes& totals) {
  return {.least = quantity - totals.most, .most = quantity - totals.least};
}

}  // namespace

PositionHistory::PositionHistory(std::optional<double> firm_quantity) : m_settled_quantity(firm_quantity) {
  if (firm_quantity) {
    m_settled_starts.values = {*firm_quantity};
  } else {
    m_settled_starts.range = SummedTotals::Extremes{.least = -std::numeric_limits<double>::infinity(),
                                                    .most = std::numeric_limits<double>::infinity()};
  }
}

void PositionHistory::fill(double change, TimePoint seen_at) { m_fills.push_back({change, seen_at}); }

void PositionHistory::report(double quantity, TimePoint arrived_at, std::optional<TimePoint> requested_at) {
  m_reports.push_back({quantity, arrived_at, requested_at});
}

std::vector<double> PositionHistory::fill_sums() const {
  std::vector<double> sums{m_summed_total};
  for (const Fill& fill : m_fills) sums.push_back(sums.back() + fill.change);
  return sums;
}

bool PositionHistory::taken_after(const Report& report, TimePoint arrived_at) {
  return !report.requested_at || *report.requested_at >= arrived_at;
}

PositionHistory::From PositionHistory::from_of(const Report& report, const ReportTimings& timings) const {
  From from{.point = 0,
            .since = report.requested_at ? *report.requested_at : report.arrived_at - timings.report_age_limit};
  // One asked for before the firm report arrived may have been taken before it.
  if (m_firm && taken_after(report, m_firm->arrived_at)) from.point = m_firm->point;
  return from;
}

std::size_t PositionHistory::last_point(std::size_t at, const ReportTimings& timings) const {
  if (at + 1 == m_reports.size()) return m_summed_fills + m_fills.size();
  const TimePoint latest = m_reports[at + 1].arrived_at + timings.fill_report_delay;
  return m_summed_fills +
         static_cast<std::size_t>(
             std::ranges::partition_point(m_fills, [&](const Fill& fill) { return fill.seen_at <= latest; }) -
             m_fills.begin());
}

std::optional<std::size_t> PositionHistory::next_last_read(std::size_t at, const std::function<bool(double)>& allowed,
                                                           const std::vector<double>& sums,
                                                           const ReportTimings& timings) const {
  if (at + 1 == m_reports.size() || !taken_after(m_reports[at + 1], m_reports[at].arrived_at)) return std::nullopt;
  const Report& next = m_reports[at + 1];
  const std::size_t first = first_kept_point(from_of(next, timings));
  const std::size_t last = std::max(last_point(at + 1, timings), first);
  for (std::size_t later = last + 1; later-- > first;) {
    if (allowed(next.quantity - sums[later - m_summed_fills])) return later;
  }
  return std::nullopt;
}

std::size_t PositionHistory::first_kept_point(const From& from) const {
  // Fills are recorded as seen, so their times only grow.
  const auto seen_before =
      std::ranges::partition_point(m_fills, [&](const Fill& fill) { return fill.seen_at < from.since; });
  return std::max(from.point, m_summed_fills + static_cast<std::size_t>(seen_before - m_fills.begin()));
}

bool PositionHistory::reaches_summed(const From& from) const {
  return from.point < m_summed_fills && m_last_summed_seen_at && *m_last_summed_seen_at >= from.since;
}

SummedTotals::Extremes PositionHistory::totals_between(const From& from, std::size_t upto,
                                                       const std::vector<double>& sums) const {
  SummedTotals::Extremes totals{.least = std::numeric_limits<double>::infinity(),
                                .most = -std::numeric_limits<double>::infinity()};
  if (reaches_summed(from)) {
    if (const auto summed = m_summed.from(from.point, from.since)) totals = *summed;
  }
  for (std::size_t point = first_kept_point(from); point <= upto; ++point) {
    totals.least = std::min(totals.least, sums[point - m_summed_fills]);
    totals.most = std::max(totals.most, sums[point - m_summed_fills]);
  }
  return totals;
}

PositionHistory::Reading PositionHistory::reading_of(std::size_t at, const Starts& previous,
                                                     const std::vector<double>& sums,
                                                     const ReportTimings& timings) const {
  const Report& report = m_reports[at];
  const From from = from_of(report, timings);
  const std::size_t first = first_kept_point(from);
  // The last report may hold any fill seen so far; an earlier one, those seen up to a late
  // fill's delay after the next one arrived.
  const std::size_t last = std::max(last_point(at, timings), first);

  // A report no point fitted may have been read at any total up to this one's last point.
  std::optional<SummedTotals::Extremes> previous_range = previous.range;
  if (previous.unfitted)
    previous_range = starts_at(previous.unfitted->quantity, totals_between(previous.unfitted->from, last, sums));
  const std::function<bool(double)> allowed = [&](double start) {
    return std::ranges::any_of(previous.values, [&](double value) { return same_quantity(value, start); }) ||
           (previous_range && within(start, *previous_range));
  };

  // The next report, taken after this one, will never read before this one's point: a point
  // past the fills it shows it was taken before would make a true report read past them.
  const std::optional<std::size_t> next_read_by = next_last_read(at, allowed, sums, timings);

  Reading reading;
  std::size_t fitting = 0;
  for (std::size_t point = first; point <= last; ++point) {
    const double start = report.quantity - sums[point - m_summed_fills];
    if (!allowed(start) || (next_read_by && point > *next_read_by)) continue;
    add_start(reading.starts.values, start);
    reading.only_point = point;
    ++fitting;
  }
  // Read at a summed-up point, it allows only the starts the one before allowed between the
  // least and the most total from its first point on.
  bool fits_summed = false;
  if (reaches_summed(from)) {
    if (const auto summed = m_summed.from(from.point, from.since)) {
      const SummedTotals::Extremes starts = starts_at(report.quantity, *summed);
      for (const double value : previous.values) {
        if (!within(value, starts)) continue;
        add_start(reading.starts.values, value);
        fits_summed = true;
      }
      if (previous_range) {
        const SummedTotals::Extremes both{.least = std::max(starts.least, previous_range->least),
                                          .most = std::min(starts.most, previous_range->most)};
        if (both.least <= both.most + tolerance(both.least, both.most)) {
          reading.starts.range = both;
          fits_summed = true;
        }
      }
    }
  }
  // Fills the program never saw, or order reports in another order than their fills: the
  // report agrees with no reading of the one before, and may hold any fill seen from its
  // first point on, also every later one.
  if (fitting == 0 && !fits_summed) {
    reading.starts.unfitted = Unfitted{.quantity = report.quantity, .from = from};
    reading.only_point.reset();
    return reading;
  }
  if (fitting > 1 || fits_summed) reading.only_point.reset();
  return reading;
}

void PositionHistory::firm_up(TimePoint now, const ReportTimings& timings) {
  const auto next_settled = [&] {
    return m_reports.size() >= 2 && now - m_reports[1].arrived_at > timings.fill_report_delay;
  };
  if (!next_settled()) return;
  const std::vector<double> sums = fill_sums();
  // No later fill can enter the span of a report whose next report arrived that long ago, so
  // it reads as it will from now on, unless no point fits it: then it keeps every later total.
  while (next_settled()) {
    Reading reading = reading_of(0, m_settled_starts, sums, timings);
    if (reading.only_point && (!m_firm || *reading.only_point >= m_firm->point))
      m_firm = Firm{.point = *reading.only_point, .arrived_at = m_reports[0].arrived_at};
    m_settled_starts = std::move(reading.starts);
    m_settled_quantity = m_reports[0].quantity;
    m_reports.erase(m_reports.begin());
  }
}

void PositionHistory::settle(TimePoint now, const ReportTimings& timings) {
  firm_up(now, timings);
  sum_up_fills(now, timings);
}

void PositionHistory::sum_up_fills(TimePoint now, const ReportTimings& timings) {
  // Every report still to come holds what it held: a pushed one the fills seen before the
  // age limit and every fill of the firm report, one asked for the fills before it asked
  // (one whose request is older than a summed-up fill reads the totals from then on).
  const TimePoint pushed_since = now - timings.report_age_limit;
  std::size_t held_by_all =
      m_summed_fills +
      static_cast<std::size_t>(
          std::ranges::partition_point(m_fills, [&](const Fill& fill) { return fill.seen_at < pushed_since; }) -
          m_fills.begin());
  if (m_firm) held_by_all = std::max(held_by_all, m_firm->point);
  for (const Report& report : m_reports)
    held_by_all = std::min(held_by_all, first_kept_point(from_of(report, timings)));
  held_by_all = std::min(held_by_all, m_summed_fills + m_fills.size());
  while (m_summed_fills < held_by_all) {
    const Fill& fill = m_fills.front();
    m_summed.add(m_summed_fills, m_summed_total, fill.seen_at);
    m_summed_total += fill.change;
    ++m_summed_fills;
    m_last_summed_seen_at = fill.seen_at;
    m_fills.pop_front();
  }
}

double PositionHistory::unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings) {
  firm_up(now, timings);
  const std::vector<double> sums = fill_sums();
  Starts starts = m_settled_starts;
  // Nothing reported yet: no report for fills to move.
  if (m_reports.empty() && !m_settled_quantity) return 0.0;
  for (std::size_t at = 0; at < m_reports.size(); ++at) starts = reading_of(at, starts, sums, timings).starts;
  const double reported = m_reports.empty() ? *m_settled_quantity : m_reports.back().quantity;
  // What each possible start, moved by every fill seen, leaves beyond the report.
  const auto unshown = [&](double start) { return start + sums.back() - reported; };
  std::vector<double> readings;
  for (const double start : starts.values) readings.push_back(unshown(start));
  std::vector<SummedTotals::Extremes> bounds;
  if (starts.range) bounds.push_back(*starts.range);
  if (starts.unfitted) {
    bounds.push_back(starts_at(starts.unfitted->quantity,
                               totals_between(starts.unfitted->from, m_summed_fills + m_fills.size(), sums)));
  }
  for (const auto& bound : bounds) {
    readings.push_back(unshown(bound.least));
    readings.push_back(unshown(bound.most));
  }
  // A long is read at its smallest, a short at its largest; never beyond the report on its side.
  if (long_side) return std::max(0.0, -std::ranges::min(readings));
  return std::max(0.0, std::ranges::max(readings));
}

}  // namespace kestrune::closing
