#pragma once
// One order version the order log has not written yet.
#include <cstdint>
#include <optional>
#include <string>

#include "model/order.h"

namespace kestrune::app {

struct KeptOrderRow {
  std::string account_id;
  model::Order order;
  // The newest row id of the table when the row was kept: a row of the same order id and
  // version with a higher id was written since, by another connection. None when the file
  // could not be read yet: the row then goes in over any row of its version, as it would
  // have when it came.
  std::optional<std::int64_t> newest_row_id = std::nullopt;
};

}  // namespace kestrune::app
