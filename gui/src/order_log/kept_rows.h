#pragma once
// The rows the order logger could not write yet, oldest first, waiting to be written again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kept_order_row.h"
#include "model/order.h"

namespace kestrune::order_log {

class KeptRows {
 public:
  explicit KeptRows(std::size_t limit) : m_limit(limit) {}

  // Appends `row`. A kept row of the same order id and version goes: the new row would
  // replace it in the table anyway; true when one went. Past the limit the oldest row goes
  // and is counted as dropped.
  bool keep(app::KeptOrderRow row);

  [[nodiscard]] bool empty() const { return m_rows.empty(); }
  [[nodiscard]] std::size_t size() const { return m_rows.size(); }
  [[nodiscard]] const app::KeptOrderRow& oldest() const { return m_rows.front(); }
  void remove_oldest();
  // Every kept row, oldest first; none is kept afterwards.
  [[nodiscard]] std::vector<app::KeptOrderRow> take_all();

  // How many rows were dropped past the limit since the last call.
  [[nodiscard]] std::size_t take_dropped() { return std::exchange(m_dropped, 0); }

 private:
  using Rows = std::list<app::KeptOrderRow>;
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
