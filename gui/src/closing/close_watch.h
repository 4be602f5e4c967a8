#pragma once
// What already works against each position of a connection, so that a close never sells a
// position twice and always closes what is open: the orders the trader has seen, the fills
// and position reports of each position, and the closes this program sent until an order
// report shows them. One per connection. Only what the program's own stock order trades is
// followed: the positions, orders and executions of other contracts listed under a symbol (an
// option) or of its other listings (a share in CAD) never move its US stock's. A share held
// in two US listings is followed as one position, their sum, as the fills of both move it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "broker/event.h"
#include "closing/position_history.h"
#include "closing/sent_close.h"
#include "closing/session_orders.h"
#include "model/order.h"
#include "model/position.h"
#include "state/app_state.h"
#include "state/connect_result.h"

namespace kestrune::closing {

struct CloseWatchSettings {
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
  ReportTimings report_timings;
};

// What holds a close of a position back.
struct HeldBack {
  // Shares of seen orders and sent closes that work against the position.
  double working = 0.0;
  // Of `working`: shares of sent closes whose order is not known yet that a seen order of the
  // same size, reported since, may stand for. Both count, as that order may be another one;
  // a refusal names them once.
  double also_seen = 0.0;
  // Shares filled on the closing side that the last position report does not show yet.
  double unshown_fill = 0.0;
};

class CloseWatch {
 public:
  CloseWatch() = default;
  explicit CloseWatch(CloseWatchSettings settings) : m_settings(std::move(settings)) {}

  // A connection's watch, from the account state its connect reported: the orders are the
  // first the trader sees, and the positions hold their fills, unless the connect could not
  // read the current account's: then its first report comes later, from what it asked for.
  static CloseWatch from_snapshot(const state::AppState& snapshot, CloseWatchSettings settings = {},
                                  state::SnapshotPositions positions = state::SnapshotPositions::Reported);

  // An Orders, Execution or Positions event, as below; other events change nothing here.
  void event_reported(const broker::BrokerEvent& event);
  // Every later list of orders, under the account it came for: each push, each refresh, each
  // single IBKR order. Each rise of an order's filled quantity is a fill of its position.
  void orders_reported(const std::string& account_id, const std::vector<model::Order>& orders);
  // An execution of an order (IBKR's): a fill as it happens. A report of its order that shows
  // no more filled than its executions adds nothing, nor does an execution seen again.
  void execution_reported(const broker::event::Execution& execution);
  // The whole position list of an account, asked for at `requested_at` or else pushed.
  void positions_reported(const std::string& account_id, const std::vector<model::Position>& positions,
                          std::optional<std::chrono::steady_clock::time_point> requested_at = {});

  // The watch's clock: the time a request for a report is sent, as its report carries it.
  std::chrono::steady_clock::time_point now() const { return m_settings.clock(); }

  // What holds back a close of the position `held` (signed, as last reported) of `key`: the
  // unfilled part of every seen order of the account and symbol on the closing side that is
  // not final; the whole of every sent close whose order no report has shown yet, until
  // `limit` after the broker took it; and the fills the report does not show yet.
  HeldBack held_back(const CloseKey& key, double held, std::chrono::milliseconds limit);

  // Records a close about to go to the broker; the serial finds it again.
  std::uint64_t add(const CloseKey& key, double quantity);
  // The broker took the close: it counts until a report shows its order, or for a limited
  // time when none does.
  void taken(const CloseKey& key, std::uint64_t serial, std::optional<std::string> order_id);
  // The broker refused the close, or it was never sent.
  void forget(const CloseKey& key, std::uint64_t serial);

 private:
  PositionHistory& history_of(const CloseKey& key);
  void add_fill(const OrderFill& fill, std::chrono::steady_clock::time_point seen_at);

  CloseWatchSettings m_settings;
  SessionOrders m_orders;
  std::map<CloseKey, PositionHistory> m_positions;
  std::set<std::string> m_reported_accounts;
  std::map<CloseKey, std::vector<SentClose>> m_sent;
  std::uint64_t m_next_serial = 1;
};

}  // namespace kestrune::closing
