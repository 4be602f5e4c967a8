#pragma once
// What an order logger has not written when it ends, as it passes to the next logger.
#include <vector>

#include "app/kept_order_row.h"

namespace kestrune::app {

// What failed, with its line written, while the rows were being kept: the line that says
// they are all written names it.
enum class OrderLogFailure { none, setup, insert };

struct OrderLogBacklog {
  // Oldest first.
  std::vector<KeptOrderRow> rows;
  // Writing was failing: the line of its first failure stands, and the line saying the
  // rows were written is still to come.
  OrderLogFailure failing = OrderLogFailure::none;
};

}  // namespace kestrune::app
