/*
 * Keeps, for fills already summed up, the least and the most running total from any point on,
 * using two monotonic queues. In m_least the kept values rise from front to back and in m_most
 * they fall, so the first kept total at or past a point and time is the extreme of the rest. Once
 * a side holds more than kept_per_side, its oldest entry is folded into let_go. That entry stands
 * for all dropped totals and counts whenever a query starts at or before its point and end time.
 */
#include "closing/summed_totals.h"

#include <algorithm>

namespace kestrune::closing {

void SummedTotals::add(std::size_t point, double total, TimePoint ended_at) {
  const Total added{.point = point, .value = total, .ended_at = ended_at};
  add_to(m_least, added, true);
  add_to(m_most, added, false);
}

void SummedTotals::add_to(Suffix& suffix, const Total& total, bool keeps_least) {
  const auto passed = [&](const Total& earlier) {
    return keeps_least ? earlier.value >= total.value : earlier.value <= total.value;
  };
  while (!suffix.totals.empty() && passed(suffix.totals.back())) suffix.totals.pop_back();
  suffix.totals.push_back(total);
  // Example for m_least: kept totals 2, 5, 7 and a new total of 4 pop 7 and 5, leaving 2, 4.
  if (suffix.totals.size() <= kept_per_side) return;
  Total oldest = suffix.totals.front();
  suffix.totals.pop_front();
  if (suffix.let_go)
    oldest.value =
        keeps_least ? std::min(oldest.value, suffix.let_go->value) : std::max(oldest.value, suffix.let_go->value);
  suffix.let_go = oldest;
}

std::optional<double> SummedTotals::read(const Suffix& suffix, std::size_t point, TimePoint since, bool least) {
  // Points and times only grow, so the totals from `point` and `since` on are a suffix, and
  // the first kept one of it is its least (its most).
  const auto first = std::ranges::partition_point(
      suffix.totals, [&](const Total& total) { return total.point < point || total.ended_at < since; });
  std::optional<double> value;
  if (first != suffix.totals.end()) value = first->value;
  if (suffix.let_go && point <= suffix.let_go->point && since <= suffix.let_go->ended_at) {
    const double let_go = suffix.let_go->value;
    value = !value ? let_go : least ? std::min(*value, let_go) : std::max(*value, let_go);
  }
  return value;
}

std::optional<SummedTotals::Extremes> SummedTotals::from(std::size_t point, TimePoint since) const {
  const auto least = read(m_least, point, since, true);
  const auto most = read(m_most, point, since, false);
  if (!least || !most) return std::nullopt;
  return Extremes{.least = *least, .most = *most};
}

}  // namespace kestrune::closing
