/*
 * Holds unwritten order rows in a list in arrival order, with a map from order id and version to
 * each row's list position. A newer row of the same version can then replace the older one without
 * scanning the list. take_all drains both the list and the map.
 */
#include "order_log/kept_rows.h"

#include <iterator>

namespace kestrune::order_log {

std::optional<KeptRows::Version> KeptRows::version_of(const model::Order& order) {
  if (!order.order_id || !order.version) return std::nullopt;
  return Version{*order.order_id, *order.version};
}

bool KeptRows::keep(app::KeptOrderRow row) {
  const auto version = version_of(row.order);
  bool replaced = false;
  if (version) {
    // List iterators survive other erasures, so the map entry still points at its row.
    if (const auto earlier = m_by_version.find(*version); earlier != m_by_version.end()) {
      m_rows.erase(earlier->second);
      m_by_version.erase(earlier);
      replaced = true;
    }
  }
  m_rows.push_back(std::move(row));
  if (version) m_by_version.emplace(*version, std::prev(m_rows.end()));
  // Example: with limit 2 and rows A and B kept, keeping C removes A and raises the dropped count
  // to 1.
  while (m_rows.size() > m_limit) {
    remove_oldest();
    ++m_dropped;
  }
  return replaced;
}

void KeptRows::remove_oldest() {
  // The map entry goes first, because its iterator is invalid once pop_front removes the row.
  if (const auto version = version_of(m_rows.front().order)) m_by_version.erase(*version);
  m_rows.pop_front();
}

std::vector<app::KeptOrderRow> KeptRows::take_all() {
  std::vector<app::KeptOrderRow> rows(std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
  m_rows.clear();
  m_by_version.clear();
  return rows;
}

}  // namespace kestrune::order_log
