#pragma once
// One change that a connected broker reports. Events are plain values: produced on a
// broker thread, moved through the event channel and consumed when applied to the state.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "model/account.h"
#include "model/instrument.h"
#include "model/order.h"
#include "model/position.h"
#include "model/price_quote.h"
#include "model/short_locate.h"

namespace kestrune::broker {

// (exchange code, size): one exchange quoting at a depth level's price.
using ExchangeSize = std::tuple<std::string, std::int64_t>;
// (price, size, exchanges): one level of an order book side.
using DepthLevel = std::tuple<double, std::int64_t, std::vector<ExchangeSize>>;
// Account id to (instrument type to route name).
using DefaultRouteMap = std::map<std::string, std::map<std::string, std::string>>;
using TextMap = std::map<std::string, std::string>;

namespace event {

struct Accounts {
  std::optional<model::Account> current_account;
  std::vector<model::Account> available_accounts;
  friend bool operator==(const Accounts&, const Accounts&) = default;
};
struct AccountSwitched {
  std::string account_id;
  friend bool operator==(const AccountSwitched&, const AccountSwitched&) = default;
};
struct AccountMetrics {
  std::string account_id;
  model::AccountMetrics metrics;
  friend bool operator==(const AccountMetrics&, const AccountMetrics&) = default;
};
struct Orders {
  std::string account_id;
  std::vector<model::Order> orders;
  friend bool operator==(const Orders&, const Orders&) = default;
};
// One execution of an order: its order's filled quantity rose to `cumulative_quantity`.
// IBKR reports it apart from the order's status, which may come later or not at all.
struct Execution {
  // The execution's own account, else the one current when it came.
  std::string account_id;
  // The key of the order it belongs to, as that order's reports carry it.
  std::string order_chain_id;
  std::string symbol;
  std::string side;  // "BUY" or "SELL"
  double cumulative_quantity = 0.0;
  std::string execution_id;
  std::string time;
  // The contract executed: TWS lists an option under the symbol of its underlying.
  std::optional<model::Contract> contract{};
  friend bool operator==(const Execution&, const Execution&) = default;
};
struct Positions {
  std::string account_id;
  std::vector<model::Position> positions;
  // When the program sent the request this list answers; none for a list the broker pushed.
  std::optional<std::chrono::steady_clock::time_point> requested_at{};
  friend bool operator==(const Positions&, const Positions&) = default;
};
struct Instruments {
  std::vector<model::Instrument> instruments;
  friend bool operator==(const Instruments&, const Instruments&) = default;
};
struct PriceUpdate {
  model::PriceQuote quote;
  friend bool operator==(const PriceUpdate&, const PriceUpdate&) = default;
};
struct ShortLocateDestinations {
  std::vector<std::string> destinations;
  friend bool operator==(const ShortLocateDestinations&, const ShortLocateDestinations&) = default;
};
struct ShortLocateUpdate {
  model::ShortLocateRequest request;
  friend bool operator==(const ShortLocateUpdate&, const ShortLocateUpdate&) = default;
};
struct OrderRejection {
  std::string order_code;
  std::string symbol;
  std::string reason;
  friend bool operator==(const OrderRejection&, const OrderRejection&) = default;
};
struct DepthUpdate {
  std::string symbol;
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;
  friend bool operator==(const DepthUpdate&, const DepthUpdate&) = default;
};
struct Trade {
  std::string symbol;
  std::int64_t time_ms = 0;
  double price = 0.0;
  double size = 0.0;
  std::string exchange;
  friend bool operator==(const Trade&, const Trade&) = default;
};
struct DefaultRoutes {
  DefaultRouteMap routes;
  friend bool operator==(const DefaultRoutes&, const DefaultRoutes&) = default;
};
struct UserSettings {
  TextMap settings;
  friend bool operator==(const UserSettings&, const UserSettings&) = default;
};
struct Heartbeat {
  friend bool operator==(const Heartbeat&, const Heartbeat&) = default;
};

}  // namespace event

using BrokerEvent =
    std::variant<event::Accounts, event::AccountSwitched, event::AccountMetrics, event::Orders, event::Positions,
                 event::Instruments, event::PriceUpdate, event::ShortLocateDestinations, event::ShortLocateUpdate,
                 event::OrderRejection, event::DepthUpdate, event::Trade, event::DefaultRoutes, event::UserSettings,
                 event::Heartbeat, event::Execution>;

// The debug text of an event, as the diagnostic lines print it.
std::string event_debug_text(const BrokerEvent& event);

}  // namespace kestrune::broker
