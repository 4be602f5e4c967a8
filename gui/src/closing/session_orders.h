#pragma once
// The orders reported on one connection as the trader sees them in the orders table: the
// latest record of each order key (its chain id, else its order id). A record stays when a
// later list leaves its order out, as the table keeps showing it. The orders of each symbol
// and account that still work are kept apart, so that sizing a close reads only those.
// Orders and executions of other contracts or listings than the program's own stock order
// trades are not kept: an option, or the share in CAD, listed under a symbol never works
// against, nor fills, its US stock.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "broker/event.h"
#include "model/order.h"

namespace kestrune::closing {

struct SessionOrder {
  // The order's own account, else the one its report came under; empty when neither names one.
  std::string account_id;
  model::Order order;
};

// A rise of an order's filled quantity: what it did to its position.
struct OrderFill {
  std::string account_id;
  std::string instrument;
  // Signed by the order's side: a buy adds, a sell takes off.
  double change = 0.0;
};

class SessionOrders {
 public:
  // Keeps the orders and gives each rise of one's filled quantity above the most it showed
  // before, in the order listed. Orders without a chain id or an order id have no key and
  // are not kept.
  std::vector<OrderFill> record(const std::string& account_id, const std::vector<model::Order>& orders);
  // An execution raises its order's filled quantity as a report would, also before any
  // report of the order came; a report or execution that shows no more adds nothing.
  std::optional<OrderFill> record(const broker::event::Execution& execution);

  // How many orders are kept; each keeps its place, in the order first reported.
  std::size_t size() const { return m_orders.size(); }
  const SessionOrder& at(std::size_t place) const { return m_orders[place]; }
  // The shares of the order at `place` still to fill: its record's, less what its executions
  // or an earlier report showed filled beyond that record.
  double unfilled_at(std::size_t place) const;

  // The places of the orders of `symbol` that are not final, in order: those of `account_id`
  // and those that name no account; of every account when `account_id` is empty.
  std::vector<std::size_t> working(const std::string& account_id, const std::string& symbol) const;

  // The latest record of the order with this id, as its order id or its key; null when none.
  const model::Order* find(const std::string& order_id) const;

 private:
  void place(std::size_t place, SessionOrder seen);
  // Raises the most the order `key` showed filled to `filled`: the rise, signed by `side`, as a
  // fill of the instrument, when it has one and a side.
  std::optional<OrderFill> filled_to(const std::string& key, double filled, const std::string& account_id,
                                     const std::optional<std::string>& instrument,
                                     const std::optional<std::string>& side);

  std::vector<SessionOrder> m_orders;
  std::unordered_map<std::string, std::size_t> m_by_key;
  std::unordered_map<std::string, std::set<std::size_t>> m_by_order_id;
  // The most each order key showed filled in any report or execution: a report may be older
  // than one seen before it, and an execution may come before its order's first report.
  std::unordered_map<std::string, double> m_most_filled;
  // By symbol, then account.
  std::map<std::pair<std::string, std::string>, std::set<std::size_t>> m_working;
};

}  // namespace kestrune::closing
