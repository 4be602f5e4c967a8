#pragma once
// The account-state store of one broker connection, filled by applying broker events one
// at a time. Not thread-safe by itself: its holder serialises every access.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "broker/event.h"
#include "log/line_sink.h"
#include "model/account.h"
#include "model/instrument.h"
#include "model/order.h"
#include "model/position.h"
#include "model/price_quote.h"
#include "model/short_locate.h"

namespace kestrune::text {
class JsonWriter;
}

namespace kestrune::state {

// Receives each "[state]" line; an empty sink writes none.
using StateLineSink = log::LineSink;

// The sink the store uses by default: standard error while the debug switch is on.
const StateLineSink& default_state_line_sink();

struct AppState {
  // The public part, written to the front end in this order.
  std::optional<model::Account> current_account;
  std::vector<model::Account> accounts;
  std::optional<model::AccountMetrics> metrics;
  std::vector<model::Position> positions;
  std::vector<model::Order> orders;
  std::vector<model::Instrument> instruments;
  std::map<std::string, model::PriceQuote> prices;
  bool connected = false;
  std::string status = "Disconnected";
  std::vector<model::ShortLocateRequest> short_locate_requests;

  // Internal, never written.
  std::vector<std::string> short_locate_destinations;
  std::unordered_map<std::string, model::AccountMetrics> metrics_cache;
  broker::DefaultRouteMap default_routes;
  broker::TextMap user_settings;
  std::unordered_map<std::string, std::vector<model::Position>> buffered_positions;
  std::unordered_map<std::string, std::vector<model::Order>> buffered_orders;

  // Applies one event; true when the public state changed so that the front end must be told.
  bool apply_event(broker::BrokerEvent event, const StateLineSink& lines = default_state_line_sink());

  std::optional<std::string> current_account_id() const;
  // An empty id matches exactly when no account is current; any id matches while none is.
  bool is_current_account(std::string_view account_id) const;
  bool user_has_stock_route() const;

  // Calls `visit(account_id, orders)` for each order list held: the current account's (under
  // the empty id while none is current), then each buffered one.
  template <class Visit>
  void for_each_order_list(Visit&& visit) const {
    visit(current_account_id().value_or(""), orders);
    for (const auto& [account_id, buffered] : buffered_orders) visit(account_id, buffered);
  }

  // The same for each position list held.
  template <class Visit>
  void for_each_position_list(Visit&& visit) const {
    visit(current_account_id().value_or(""), positions);
    for (const auto& [account_id, buffered] : buffered_positions) visit(account_id, buffered);
  }
};

// The ten public members, compact.
void write_json(text::JsonWriter& out, const AppState& state);

}  // namespace kestrune::state
