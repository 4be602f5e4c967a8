#pragma once
// What producers last queued to one order logger, for each order id. Brokers push the
// whole order list again at every change; with this, a list queues only the orders whose
// row it would change, so the logger's work follows what changed, not the list's length.
// The logger keeps what it could not write until it can, so an order once queued stays
// queued and is never sent again unchanged.
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/order.h"

namespace kestrune::app {

class LastQueuedOrders {
 public:
  // The orders of `orders`, in list order, that differ from what was last queued under
  // their order id (another version, other content or another account), and remembers them
  // as queued. An order without an order id or a version is always returned, never
  // remembered: its row is added anew each time.
  [[nodiscard]] std::vector<model::Order> take_changed(const std::string& account_id,
                                                       const std::vector<model::Order>& orders);

 private:
  struct Queued {
    std::string account_id;
    model::Order order;
  };

  // Every producer of the logger reaches it; one entry per order id, so it is bounded by the
  // orders of the logger's connection.
  std::mutex m_mutex;
  std::unordered_map<std::string, Queued> m_by_order_id;
};

}  // namespace kestrune::app
