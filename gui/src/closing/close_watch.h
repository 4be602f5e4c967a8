#pragma once
// What already works against each position of a connection, so that a close never sells a
// position twice and always closes what is open: the orders the trader has seen, and the
// closes this program sent until the reports show what they did. One per connection.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "broker/event.h"
#include "closing/sent_close.h"
#include "closing/session_orders.h"
#include "model/order.h"
#include "model/position.h"

namespace kestrune::closing {

class CloseWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // An Orders or Positions event, as below; other events change nothing here.
  void event_reported(const broker::BrokerEvent& event);
  // Every list of orders reported on the connection, under the account it came for: the
  // connect snapshot, each push, each refresh, each single IBKR order.
  void orders_reported(const std::string& account_id, const std::vector<model::Order>& orders);
  // The whole position list of an account. A close whose fill has been shown is settled by
  // the first such report that no longer holds the quantity the fill is measured against: a
  // report still holding it may have been taken before the fill.
  void positions_reported(const std::string& account_id, const std::vector<model::Position>& positions);

  // The shares of the position `held` (signed) of `key` that already work against it:
  // the unfilled part of every seen order of the account and symbol on the closing side that
  // is not final; the fill of every sent close not yet shown in a position report; the whole
  // of every sent close whose order no report has shown yet, until `limit` after the broker
  // took it. Closes that count no longer are dropped.
  double working_against(const CloseKey& key, double held, Clock::time_point now, std::chrono::milliseconds limit);

  // Records a close about to go to the broker, sized from the signed position `sized_from`;
  // the serial finds it again.
  std::uint64_t add(const CloseKey& key, double quantity, double sized_from);
  // The broker took the close: it counts until the reports show it, or for a limited time
  // when they never show its order.
  void taken(const CloseKey& key, std::uint64_t serial, std::optional<std::string> order_id, Clock::time_point now);
  // The broker refused the close, or it was never sent.
  void forget(const CloseKey& key, std::uint64_t serial);

 private:
  const model::Order* shown_order(const SentClose& close) const;

  SessionOrders m_orders;
  std::map<CloseKey, std::vector<SentClose>> m_sent;
  std::uint64_t m_next_serial = 1;
};

}  // namespace kestrune::closing
