#include "closing/position_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::closing {
namespace {

// Quantities are sums of a few share counts; fractional shares may leave rounding behind.
bool same_quantity(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace

void PositionHistory::fill(double change, TimePoint seen_at) { m_fills.push_back({change, seen_at}); }

void PositionHistory::report(double quantity, TimePoint arrived_at) { m_reports.push_back({quantity, arrived_at}); }

std::vector<double> PositionHistory::fill_sums() const {
  std::vector<double> sums{0.0};
  for (const Fill& fill : m_fills) sums.push_back(sums.back() + fill.change);
  return sums;
}

std::vector<std::vector<std::size_t>> PositionHistory::possible_points(const ReportTimings& timings) const {
  const std::vector<double> sums = fill_sums();
  // Fills are recorded as seen, so their times only grow.
  const auto fills_seen_by = [&](TimePoint when, bool inclusive) {
    return static_cast<std::size_t>(
        std::ranges::partition_point(
            m_fills, [&](const Fill& fill) { return inclusive ? fill.seen_at <= when : fill.seen_at < when; }) -
        m_fills.begin());
  };

  std::vector<std::vector<std::size_t>> points;
  // What the position was before the first fill, by each reading of the previous report.
  std::vector<double> starts{m_firm_quantity};
  for (const Report& report : m_reports) {
    const std::size_t first = fills_seen_by(report.arrived_at - timings.report_age_limit, false);
    const std::size_t last = fills_seen_by(report.arrived_at + timings.fill_report_delay, true);
    std::vector<std::size_t> fitting;
    for (std::size_t point = first; point <= last; ++point) {
      const double start = report.quantity - sums[point];
      if (std::ranges::any_of(starts, [&](double earlier) { return same_quantity(earlier, start); }))
        fitting.push_back(point);
    }
    // Fills the program never saw: the report agrees with no reading of the one before.
    if (fitting.empty()) {
      for (std::size_t point = first; point <= last; ++point) fitting.push_back(point);
    }
    starts.clear();
    for (const std::size_t point : fitting) starts.push_back(report.quantity - sums[point]);
    points.push_back(std::move(fitting));
  }
  return points;
}

void PositionHistory::settle(TimePoint now, const ReportTimings& timings) {
  const auto points = possible_points(timings);
  for (std::size_t report = points.size(); report-- > 0;) {
    if (points[report].size() != 1 || now - m_reports[report].arrived_at <= timings.fill_report_delay) continue;
    m_firm_quantity = m_reports[report].quantity;
    m_fills.erase(m_fills.begin(), m_fills.begin() + static_cast<std::ptrdiff_t>(points[report].front()));
    m_reports.erase(m_reports.begin(), m_reports.begin() + static_cast<std::ptrdiff_t>(report) + 1);
    return;
  }
}

double PositionHistory::unshown_fill(bool long_side, TimePoint now, const ReportTimings& timings) {
  settle(now, timings);
  const auto points = possible_points(timings);
  const std::vector<double> sums = fill_sums();
  const std::vector<std::size_t> firm_point{0};
  const std::vector<std::size_t>& last_points = points.empty() ? firm_point : points.back();
  // A long is read at its smallest, a short at its largest.
  double cautious = long_side ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  for (const std::size_t point : last_points) {
    const double unshown = sums.back() - sums[point];
    cautious = long_side ? std::min(cautious, unshown) : std::max(cautious, unshown);
  }
  // Never beyond the report on its side.
  return long_side ? std::max(0.0, -cautious) : std::max(0.0, cautious);
}

}  // namespace kestrune::closing
