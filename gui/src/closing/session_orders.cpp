/*
 * Keeps the latest record of each own-stock order and turns every rise in an order's filled
 * quantity into a signed fill. Both record overloads go through filled_to, which keeps the highest
 * filled quantity per key. place() rewrites a slot and its order-id and working indexes. Slots
 * never move, so the indexes stay valid for working() and find().
 */
#include "closing/session_orders.h"

#include <algorithm>
#include <optional>

#include "closing/order_progress.h"

namespace kestrune::closing {
namespace {

std::optional<std::string> order_key(const model::Order& order) {
  // The chain id comes first, so the records of one chain share a slot; empty ids count as absent.
  if (order.order_chain_id && !order.order_chain_id->empty()) return order.order_chain_id;
  if (order.order_id && !order.order_id->empty()) return order.order_id;
  return std::nullopt;
}

}  // namespace

std::vector<OrderFill> SessionOrders::record(const std::string& account_id, const std::vector<model::Order>& orders) {
  std::vector<OrderFill> fills;
  for (const model::Order& order : orders) {
    auto key = order_key(order);
    if (!key || !model::is_own_order_stock(order.contract)) continue;
    SessionOrder seen{.account_id = order.account && !order.account->empty() ? *order.account : account_id,
                      .order = order};
    // The fill is taken before the record is placed, even for a record older than the kept one:
    // filled_to gives only rises over the most seen, so a stale report adds nothing.
    if (auto fill = filled_to(*key, filled(order), seen.account_id, order.instrument, order.side))
      fills.push_back(std::move(*fill));
    // A new key gets the next slot, and an empty slot is pushed so place() can index it; a known
    // key overwrites its slot in place.
    const auto [slot, added] = m_by_key.try_emplace(std::move(*key), m_orders.size());
    if (added) m_orders.emplace_back();
    place(slot->second, std::move(seen));
  }
  return fills;
}

std::optional<OrderFill> SessionOrders::record(const broker::event::Execution& execution) {
  if (!model::is_own_order_stock(execution.contract)) return std::nullopt;
  return filled_to(execution.order_chain_id, execution.cumulative_quantity, execution.account_id, execution.symbol,
                   execution.side);
}

std::optional<OrderFill> SessionOrders::filled_to(const std::string& key, double filled, const std::string& account_id,
                                                  const std::optional<std::string>& instrument,
                                                  const std::optional<std::string>& side) {
  double& most = m_most_filled[key];
  // Written this way so that a NaN filled quantity also adds nothing. A new key starts at 0.
  // Example: most 30 and a report of 50 give a rise of 20 and most 50; a later report of 40 adds
  // nothing.
  if (!(filled > most)) return std::nullopt;
  const double rise = filled - most;
  most = filled;
  // The most is raised even when no fill can be given, so a later report that has a side does not
  // count the same rise again.
  if (!instrument || (side != "BUY" && side != "SELL")) return std::nullopt;
  return OrderFill{.account_id = account_id, .instrument = *instrument, .change = side == "BUY" ? rise : -rise};
}

void SessionOrders::place(std::size_t place, SessionOrder seen) {
  SessionOrder& kept = m_orders[place];
  const auto unindex = [&] {
    if (kept.order.order_id) m_by_order_id[*kept.order.order_id].erase(place);
    if (kept.order.instrument) m_working[{*kept.order.instrument, kept.account_id}].erase(place);
  };
  // The old record's index entries go first, since the new record may name another order id,
  // instrument or account, or now be final.
  unindex();
  kept = std::move(seen);
  if (kept.order.order_id) m_by_order_id[*kept.order.order_id].insert(place);
  if (kept.order.instrument && !is_final(kept.order))
    m_working[{*kept.order.instrument, kept.account_id}].insert(place);
}

double SessionOrders::unfilled_at(std::size_t place) const {
  const model::Order& order = m_orders[place].order;
  const auto most = m_most_filled.find(order_key(order).value_or(""));
  // Example: the record shows 70 unfilled and 30 filled, but an execution raised the most to 50,
  // so 20 is filled beyond it and 50 remains.
  const double filled_beyond = most == m_most_filled.end() ? 0.0 : std::max(0.0, most->second - filled(order));
  return std::max(0.0, unfilled(order) - filled_beyond);
}

std::vector<std::size_t> SessionOrders::working(const std::string& account_id, const std::string& symbol) const {
  std::vector<std::size_t> places;
  // Keys sort by symbol and then account, and the empty account sorts first, so this visits every
  // account of the symbol in one run.
  for (auto at = m_working.lower_bound({symbol, ""}); at != m_working.end() && at->first.first == symbol; ++at) {
    const std::string& account = at->first.second;
    if (account.empty() || account_id.empty() || account == account_id)
      places.insert(places.end(), at->second.begin(), at->second.end());
  }
  // Places merged from several accounts are sorted back into first-reported order.
  std::ranges::sort(places);
  return places;
}

const model::Order* SessionOrders::find(const std::string& order_id) const {
  // When several slots share an order id, the earliest slot is returned; the key lookup comes
  // after, so a chain id also finds its order.
  if (const auto by_id = m_by_order_id.find(order_id); by_id != m_by_order_id.end() && !by_id->second.empty())
    return &m_orders[*by_id->second.begin()].order;
  const auto keyed = m_by_key.find(order_id);
  return keyed == m_by_key.end() ? nullptr : &m_orders[keyed->second].order;
}

}  // namespace kestrune::closing
