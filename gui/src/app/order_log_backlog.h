#pragma once
// What an order logger has not written when it ends, as it passes to the next logger.
#include <vector>

#include "app/kept_order_row.h"

namespace kestrune::app {

struct OrderLogBacklog {
  // Oldest first.
  std::vector<KeptOrderRow> rows;
  // Writing was failing: the insert-error line stands, and the line saying the rows were
  // written is still to come.
  bool failing = false;
};

}  // namespace kestrune::app
