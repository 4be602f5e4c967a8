#pragma once
// The rows the order logger could not write yet, oldest first, waiting to be written again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "model/order.h"

namespace kestrune::order_log {

struct KeptRow {
  std::string account_id;
  model::Order order;
  // The newest row id of the table when the row was kept: a row of the same order id and
  // version with a higher id was written since, by another connection.
  std::int64_t newest_row_id = 0;
};

class KeptRows {
 public:
  explicit KeptRows(std::size_t limit) : m_limit(limit) {}

  // Appends `row`. A kept row of the same order id and version goes: the new row would
  // replace it in the table anyway. Past the limit the oldest row goes and is counted as
  // dropped.
  void keep(KeptRow row);

  [[nodiscard]] bool empty() const { return m_rows.empty(); }
  [[nodiscard]] std::size_t size() const { return m_rows.size(); }
  [[nodiscard]] const KeptRow& oldest() const { return m_rows.front(); }
  void remove_oldest();

  // How many rows were dropped past the limit since the last call.
  [[nodiscard]] std::size_t take_dropped() { return std::exchange(m_dropped, 0); }

 private:
  using Rows = std::list<KeptRow>;
  // An order id and a version: what the table's UNIQUE constraint compares. Rows without
  // either never meet another.
  using Version = std::pair<std::string, std::int64_t>;
  static std::optional<Version> version_of(const model::Order& order);

  std::size_t m_limit;
  Rows m_rows;
  // Every kept row that has an order id and a version, so none of them is there twice.
  std::map<Version, Rows::iterator> m_by_version;
  std::size_t m_dropped = 0;
};

}  // namespace kestrune::order_log
