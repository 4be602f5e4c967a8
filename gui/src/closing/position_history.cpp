#include "closing/position_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::closing {
namespace {

// Quantities are sums of a few share counts; fractional shares may leave rounding behind.
double tolerance(double a, double b) { return 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

bool same_quantity(double a, double b) { return std::fabs(a - b) <= tolerance(a, b); }

}  // namespace

bool PositionHistory::Starts::allow(double start) const {
  if (std::ranges::any_of(values, [&](double value) { return same_quantity(value, start); })) return true;
  return range && start >= range->first - tolerance(start, range->first) &&
         start <= range->second + tolerance(start, range->second);
}

void PositionHistory::Starts::add(double start) {
  if (std::ranges::none_of(values, [&](double value) { return same_quantity(value, start); })) values.push_back(start);
}

PositionHistory::PositionHistory(double firm_quantity)
    : m_settled_quantity(firm_quantity), m_settled_starts{.values = {firm_quantity}, .range = {}} {}

void PositionHistory::fill(double change, TimePoint seen_at) { m_fills.push_back({change, seen_at}); }

void PositionHistory::report(double quantity, TimePoint arrived_at, std::optional<TimePoint> requested_at) {
  m_reports.push_back({quantity, arrived_at, requested_at});
}

std::vector<double> PositionHistory::fill_sums() const {
  std::vector<double> sums{m_summed_total};
  for (const Fill& fill : m_fills) sums.push_back(sums.back() + fill.change);
  return sums;
}

PositionHistory::Span PositionHistory::span_of(const Report& report, std::optional<TimePoint> next_arrived_at,
                                               const ReportTimings& timings) const {
  // Fills are recorded as seen, so their times only grow.
  const auto fills_seen = [&](auto seen_in_time) {
    return static_cast<std::size_t>(std::ranges::partition_point(m_fills, seen_in_time) - m_fills.begin());
  };
  const TimePoint held_before =
      report.requested_at ? *report.requested_at : report.arrived_at - timings.report_age_limit;
  Span span;
  span.before_summed = m_last_summed_seen_at && *m_last_summed_seen_at >= held_before;
  if (!span.before_summed) span.first = fills_seen([&](const Fill& fill) { return fill.seen_at < held_before; });
  span.last = m_fills.size();
  if (next_arrived_at) {
    const TimePoint latest = *next_arrived_at + timings.fill_report_delay;
    span.last = fills_seen([&](const Fill& fill) { return fill.seen_at <= latest; });
  }
  span.last = std::max(span.last, span.first);
  return span;
}

PositionHistory::Starts PositionHistory::starts_of(const Report& report, std::optional<TimePoint> next_arrived_at,
                                                   const Starts& previous, const std::vector<double>& sums,
                                                   const ReportTimings& timings) const {
  const Span span = span_of(report, next_arrived_at, timings);
  Starts starts;
  for (std::size_t point = span.first; point <= span.last; ++point) {
    const double start = report.quantity - sums[point];
    if (previous.allow(start)) starts.add(start);
  }
  // Fills the program never saw, or order reports in another order than their fills: the
  // report agrees with no reading of the one before, and may hold any fill seen so far.
  if (starts.values.empty()) {
    for (std::size_t point = span.first; point < sums.size(); ++point) starts.add(report.quantity - sums[point]);
  }
  if (span.before_summed) starts.range = {report.quantity - m_summed_most, report.quantity - m_summed_least};
  return starts;
}

PositionHistory::Starts PositionHistory::last_starts(const std::vector<double>& sums,
                                                     const ReportTimings& timings) const {
  Starts starts = m_settled_starts;
  for (std::size_t at = 0; at < m_reports.size(); ++at) {
    const auto next = at + 1 < m_reports.size() ? std::optional(m_reports[at + 1].arrived_at) : std::nullopt;
    starts = starts_of(m_reports[at], next, starts, sums, timings);
  }
  return starts;
}

void PositionHistory::settle(TimePoint now, const ReportTimings& timings) {
  if (m_reports.size() >= 2 && now - m_reports[1].arrived_at > timings.fill_report_delay) {
    const std::vector<double> sums = fill_sums();
    // A report whose span no later fill can enter reads as it will from now on.
    while (m_reports.size() >= 2 && now - m_reports[1].arrived_at > timings.fill_report_delay) {
      m_settled_starts = starts_of(m_reports[0], m_reports[1].arrived_at, m_settled_starts, sums, timings);
      m_settled_quantity = m_reports[0].quantity;
      m_reports.erase(m_reports.begin());
    }
  }
  sum_up_fills(now, timings);
}

void PositionHistory::sum_up_fills(TimePoint now, const ReportTimings& timings) {
  // Every report still to come holds what it held: a pushed one the fills seen before the
  // age limit, one asked for the fills before it asked (one whose request is older than
  // a summed-up fill is read over every total they made).
  const TimePoint pushed_held_before = now - timings.report_age_limit;
  std::size_t held_by_all = static_cast<std::size_t>(
      std::ranges::partition_point(m_fills, [&](const Fill& fill) { return fill.seen_at < pushed_held_before; }) -
      m_fills.begin());
  for (std::size_t at = 0; at < m_reports.size(); ++at) {
    const auto next = at + 1 < m_reports.size() ? std::optional(m_reports[at + 1].arrived_at) : std::nullopt;
    held_by_all = std::min(held_by_all, span_of(m_reports[at], next, timings).first);
  }
  for (; held_by_all > 0; --held_by_all) {
    m_summed_total += m_fills.front().change;
    m_summed_least = std::min(m_summed_least, m_summed_total);
    m_summed_most = std::max(m_summed_most, m_summed_total);
    m_last_summed_seen_at = m_fills.front().seen_at;
    m_fills.pop_front();
  }
}

double PositionHistory::unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings) {
  settle(now, timings);
  const std::vector<double> sums = fill_sums();
  const Starts starts = last_starts(sums, timings);
  const double reported = m_reports.empty() ? m_settled_quantity : m_reports.back().quantity;
  // What each possible start, moved by every fill seen, leaves beyond the report.
  const auto unshown = [&](double start) { return start + sums.back() - reported; };
  std::vector<double> readings;
  for (const double start : starts.values) readings.push_back(unshown(start));
  if (starts.range) {
    readings.push_back(unshown(starts.range->first));
    readings.push_back(unshown(starts.range->second));
  }
  // A long is read at its smallest, a short at its largest; never beyond the report on its side.
  if (long_side) return std::max(0.0, -std::ranges::min(readings));
  return std::max(0.0, std::ranges::max(readings));
}

}  // namespace kestrune::closing
