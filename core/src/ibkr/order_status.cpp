/*
 * Maps TWS order-status texts onto PENDING, WORKING, FILLED, CANCELLED and REJECTED, passing any
 * other text through upper-cased.
 */
#include "ibkr/order_status.h"

#include "text/upper_case.h"

namespace kestrune::ibkr {

std::string order_status_from_tws(std::string_view status) {
  if (status == "ApiPending" || status == "PendingSubmit" || status == "PreSubmitted") return "PENDING";
  if (status == "Submitted") return "WORKING";
  if (status == "Filled") return "FILLED";
  if (status == "Cancelled" || status == "ApiCancelled") return "CANCELLED";
  // An Inactive order is reported as REJECTED.
  if (status == "Inactive") return "REJECTED";
  return text::to_upper_case(status);
}

}  // namespace kestrune::ibkr
