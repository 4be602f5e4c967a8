#include "tws/id_range.h"

namespace kestrune::tws {

std::string id_range_text() { return std::to_string(first_id) + ".." + std::to_string(last_id); }

TwsResult<void> check_order_id(std::int64_t order_id) {
  if (is_valid_id(order_id)) return {};
  return std::unexpected(
      TwsError{"order id " + std::to_string(order_id) + " is outside the ids TWS takes (" + id_range_text() + ")"});
}

}  // namespace kestrune::tws
