#include "closing/close_watch.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

#include "closing/position_match.h"

namespace kestrune::closing {
namespace {

// A position the program's own order trades is listed by its symbol, or its position code
// when it has none; a position of another contract or listing is not followed.
std::optional<std::string> listed_symbol(const model::Position& position) {
  if (!model::is_own_order_stock(position.contract)) return std::nullopt;
  if (position.symbol) return position.symbol;
  if (position.position_key) return position.position_key->position_code;
  return std::nullopt;
}

// The quantity a report lists for the followed `symbol`: its first position the program's own
// order trades, 0 when it lists none. Where the broker names contracts, the sum of every such
// listing: TWS lists a share held in two US listings as two positions, and the fills of both
// are the symbol's, so the watch never reads one listing's quantity as the symbol's.
double listed_quantity(const std::vector<model::Position>& positions, std::string_view symbol) {
  const auto first = std::ranges::find_if(
      positions, [&](const model::Position& position) { return own_order_position_matches(position, symbol); });
  if (first == positions.end()) return 0.0;
  if (!first->contract) return first->quantity.value_or(0.0);
  double sum = 0.0;
  for (const model::Position& position : positions) {
    if (own_order_listing_matches(position, symbol)) sum += position.quantity.value_or(0.0);
  }
  return sum;
}

}  // namespace

void CloseWatch::event_reported(const broker::BrokerEvent& event) {
  if (const auto* orders = std::get_if<broker::event::Orders>(&event)) {
    orders_reported(orders->account_id, orders->orders);
  } else if (const auto* execution = std::get_if<broker::event::Execution>(&event)) {
    execution_reported(*execution);
  } else if (const auto* positions = std::get_if<broker::event::Positions>(&event)) {
    positions_reported(positions->account_id, positions->positions, positions->requested_at);
  }
}

CloseWatch CloseWatch::from_snapshot(const state::AppState& snapshot, CloseWatchSettings settings,
                                     state::SnapshotPositions positions) {
  CloseWatch watch(std::move(settings));
  snapshot.for_each_order_list([&](const std::string& account_id, const std::vector<model::Order>& orders) {
    (void)watch.m_orders.record(account_id, orders);
  });
  snapshot.for_each_position_list([&](const std::string& account_id, const std::vector<model::Position>& listed) {
    // An empty list the connect could not read is no report of a flat account.
    if (positions == state::SnapshotPositions::Unread && account_id == snapshot.current_account_id().value_or(""))
      return;
    // No fill came before the snapshot: each position it lists is firm.
    watch.m_reported_accounts.insert(account_id);
    for (const model::Position& position : listed) {
      auto symbol = listed_symbol(position);
      if (!symbol) continue;
      CloseKey key{.account_id = account_id, .symbol = std::move(*symbol)};
      if (!watch.m_positions.contains(key)) watch.m_positions.emplace(key, listed_quantity(listed, key.symbol));
    }
  });
  return watch;
}

void CloseWatch::orders_reported(const std::string& account_id, const std::vector<model::Order>& orders) {
  const auto now = m_settings.clock();
  for (const OrderFill& fill : m_orders.record(account_id, orders)) add_fill(fill, now);
}

void CloseWatch::execution_reported(const broker::event::Execution& execution) {
  if (const auto fill = m_orders.record(execution)) add_fill(*fill, m_settings.clock());
}

void CloseWatch::positions_reported(const std::string& account_id, const std::vector<model::Position>& positions,
                                    std::optional<std::chrono::steady_clock::time_point> requested_at) {
  const auto now = m_settings.clock();
  const bool first_of_account = m_reported_accounts.insert(account_id).second;
  // A position the list leaves out is flat.
  for (auto& [key, history] : m_positions) {
    if (key.account_id != account_id) continue;
    history.report(listed_quantity(positions, key.symbol), now, requested_at);
    history.settle(now, m_settings.report_timings);
  }
  for (const model::Position& position : positions) {
    auto symbol = listed_symbol(position);
    if (!symbol) continue;
    // A position first listed now was flat in the account's reports before, if it had any.
    const auto [slot, added] = m_positions.try_emplace({.account_id = account_id, .symbol = std::move(*symbol)},
                                                       first_of_account ? std::nullopt : std::optional(0.0));
    if (added) slot->second.report(listed_quantity(positions, slot->first.symbol), now, requested_at);
  }
}

HeldBack CloseWatch::held_back(const CloseKey& key, double held, std::chrono::milliseconds limit) {
  const auto now = m_settings.clock();
  const std::string_view closing_side = held > 0.0 ? "SELL" : "BUY";
  // The symbol's orders that still work, in the order first reported.
  std::vector<std::size_t> against = m_orders.working(key.account_id, key.symbol);
  std::erase_if(against, [&](std::size_t place) { return m_orders.at(place).order.side != closing_side; });
  HeldBack held_back;
  for (const std::size_t place : against) held_back.working += m_orders.unfilled_at(place);

  auto& sent = m_sent[key];
  // A shown close works through its order and its fills from then on.
  std::erase_if(sent, [&](const SentClose& close) {
    if (close.order_id && m_orders.find(*close.order_id) != nullptr) return true;
    return close.taken_at && now - *close.taken_at >= limit;
  });
  // Each seen order stands for one sent close at most.
  std::vector<bool> stands_for_a_close(against.size(), false);
  for (const SentClose& close : sent) {
    held_back.working += close.quantity;
    if (close.order_id) continue;
    for (auto at = std::ranges::lower_bound(against, close.orders_seen_before); at != against.end(); ++at) {
      const model::Order& order = m_orders.at(*at).order;
      const auto index = static_cast<std::size_t>(at - against.begin());
      if (stands_for_a_close[index] || std::fabs(order.quantity.value_or(0.0)) != close.quantity) continue;
      stands_for_a_close[index] = true;
      held_back.also_seen += m_orders.unfilled_at(*at);
      break;
    }
  }

  if (const auto history = m_positions.find(key); history != m_positions.end())
    held_back.unshown_fill = history->second.unshown_fill(held > 0.0, now, m_settings.report_timings);
  return held_back;
}

std::uint64_t CloseWatch::add(const CloseKey& key, double quantity) {
  const std::uint64_t serial = m_next_serial++;
  m_sent[key].push_back(SentClose{
      .serial = serial, .quantity = quantity, .taken_at = {}, .order_id = {}, .orders_seen_before = m_orders.size()});
  return serial;
}

void CloseWatch::taken(const CloseKey& key, std::uint64_t serial, std::optional<std::string> order_id) {
  for (SentClose& close : m_sent[key]) {
    if (close.serial != serial) continue;
    close.taken_at = m_settings.clock();
    close.order_id = std::move(order_id);
  }
}

void CloseWatch::forget(const CloseKey& key, std::uint64_t serial) {
  std::erase_if(m_sent[key], [serial](const SentClose& close) { return close.serial == serial; });
}

void CloseWatch::add_fill(const OrderFill& fill, std::chrono::steady_clock::time_point seen_at) {
  history_of({.account_id = fill.account_id, .symbol = fill.instrument}).fill(fill.change, seen_at);
}

PositionHistory& CloseWatch::history_of(const CloseKey& key) {
  // A position no report of its account listed was flat; before the account's first report
  // nothing is known of it.
  const bool reported = m_reported_accounts.contains(key.account_id);
  return m_positions.try_emplace(key, reported ? std::optional(0.0) : std::nullopt).first->second;
}

}  // namespace kestrune::closing
