#include "closing/close_watch.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include "closing/order_progress.h"
#include "closing/position_match.h"

namespace kestrune::closing {
namespace {

// An order of another account never works against the position; one that names no
// account, or a position of no known account, cannot be told apart and counts.
bool same_account(const std::string& order_account, const std::string& position_account) {
  return order_account.empty() || position_account.empty() || order_account == position_account;
}

}  // namespace

void CloseWatch::event_reported(const broker::BrokerEvent& event) {
  if (const auto* orders = std::get_if<broker::event::Orders>(&event)) {
    orders_reported(orders->account_id, orders->orders);
  } else if (const auto* positions = std::get_if<broker::event::Positions>(&event)) {
    positions_reported(positions->account_id, positions->positions);
  }
}

void CloseWatch::orders_reported(const std::string& account_id, const std::vector<model::Order>& orders) {
  m_orders.record(account_id, orders);
}

void CloseWatch::positions_reported(const std::string& account_id, const std::vector<model::Position>& positions) {
  for (auto& [key, closes] : m_sent) {
    if (key.account_id != account_id) continue;
    const auto position = std::ranges::find_if(
        positions, [&](const model::Position& listed) { return position_matches(listed, key.symbol); });
    // A position the list leaves out is flat.
    const double reported = position == positions.end() ? 0.0 : position->quantity.value_or(0.0);

    // Each close's fill is measured against its reference less what older closes filled and
    // no report has shown yet, all taken before this report settles any of them: a report
    // from between two fills shows the first fill only.
    std::vector<double> expected;
    double older_unshown = 0.0;
    for (const SentClose& close : closes) {
      expected.push_back(close.reference + (close.sells ? -older_unshown : older_unshown));
      if (const model::Order* order = shown_order(close)) older_unshown += std::max(0.0, filled(*order) - close.settled);
    }
    for (std::size_t i = 0; i < closes.size(); ++i) {
      SentClose& close = closes[i];
      const model::Order* order = shown_order(close);
      if (order == nullptr || !(filled(*order) > close.settled) || reported == expected[i]) continue;
      close.settled = filled(*order);
      close.reference = reported;
    }
  }
}

double CloseWatch::working_against(const CloseKey& key, double held, Clock::time_point now,
                                   std::chrono::milliseconds limit) {
  const std::string_view closing_side = held > 0.0 ? "SELL" : "BUY";
  double working = 0.0;
  for (const SessionOrder& seen : m_orders.orders()) {
    const model::Order& order = seen.order;
    if (same_account(seen.account_id, key.account_id) && symbol_matches(order.instrument, key.symbol) &&
        order.side == closing_side && !is_final(order)) {
      working += unfilled(order);
    }
  }

  const auto sent = m_sent.find(key);
  if (sent == m_sent.end()) return working;
  std::erase_if(sent->second, [&](const SentClose& close) {
    if (const model::Order* order = shown_order(close)) return is_final(*order) && !(filled(*order) > close.settled);
    return close.taken_at && now - *close.taken_at >= limit;
  });
  for (const SentClose& close : sent->second) {
    // A shown close's unfilled part is among the seen orders above.
    const model::Order* order = shown_order(close);
    working += order ? std::max(0.0, filled(*order) - close.settled) : close.quantity;
  }
  return working;
}

std::uint64_t CloseWatch::add(const CloseKey& key, double quantity, double sized_from) {
  const std::uint64_t serial = m_next_serial++;
  m_sent[key].push_back(SentClose{.serial = serial,
                                  .quantity = quantity,
                                  .sells = sized_from > 0.0,
                                  .reference = sized_from,
                                  .settled = 0.0,
                                  .taken_at = {},
                                  .order_id = {}});
  return serial;
}

void CloseWatch::taken(const CloseKey& key, std::uint64_t serial, std::optional<std::string> order_id,
                       Clock::time_point now) {
  for (SentClose& close : m_sent[key]) {
    if (close.serial != serial) continue;
    close.taken_at = now;
    close.order_id = std::move(order_id);
  }
}

void CloseWatch::forget(const CloseKey& key, std::uint64_t serial) {
  std::erase_if(m_sent[key], [serial](const SentClose& close) { return close.serial == serial; });
}

const model::Order* CloseWatch::shown_order(const SentClose& close) const {
  return close.order_id ? m_orders.find(*close.order_id) : nullptr;
}

}  // namespace kestrune::closing
