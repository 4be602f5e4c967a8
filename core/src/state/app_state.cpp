/*
 * Applies broker events to AppState. apply_event visits the event variant with an Applier, which
 * has one overload per event kind and returns that overload's flag. Most overloads that update
 * state return true, but routes, settings and locate destinations are stored and still return
 * false. The shared state is the current account, a per-account metrics cache, and per-account
 * buffers of orders and positions held while no account is current; an Accounts event moves a
 * buffer in once its account becomes current. Positions take missing symbols only from instruments
 * already stored, so instruments should arrive before positions. Diagnostic lines are built lazily
 * and sent to a caller-supplied sink.
 */
#include "state/app_state.h"

#include <algorithm>
#include <type_traits>

#include "text/debug_text.h"

namespace kestrune::state {
namespace {

using text::debug_text;
using text::line_safe;

// The server may name a position's instrument by id alone: a position without a symbol takes
// it from the stored instrument with its key's id.
void fill_position_symbols(std::vector<model::Position>& positions, const std::vector<model::Instrument>& instruments) {
  // The lookup is linear and the first instrument with a matching id wins. A miss leaves the
  // symbol empty, and an instrument that arrives later does not fill it in afterwards.
  for (auto& position : positions) {
    if (position.symbol || !position.position_key || !position.position_key->instrument_id) continue;
    const auto& wanted = *position.position_key->instrument_id;
    const auto found = std::find_if(instruments.begin(), instruments.end(),
                                    [&](const model::Instrument& i) { return i.id && *i.id == wanted; });
    if (found != instruments.end()) position.symbol = found->symbol;
  }
}

std::optional<model::AccountMetrics> cached_metrics(const AppState& state, const std::string& account_id) {
  // Returns a copy of the cached metrics, or nullopt if the account never reported any.
  const auto found = state.metrics_cache.find(account_id);
  if (found == state.metrics_cache.end()) return std::nullopt;
  return found->second;
}

// Moves the buffered list of `account_id` out of `buffers`, if there is one.
template <class T>
std::optional<std::vector<T>> take_buffered(std::unordered_map<std::string, std::vector<T>>& buffers,
                                            const std::string& account_id) {
  const auto found = buffers.find(account_id);
  if (found == buffers.end()) return std::nullopt;
  auto list = std::move(found->second);
  // Erasing after the move ensures a buffered list is applied at most once.
  buffers.erase(found);
  return list;
}

class Applier {
 public:
  Applier(AppState& state, const StateLineSink& lines) : m_state(state), m_lines(lines) {}

  bool operator()(broker::event::Accounts&& e) {
    const auto old_id = m_state.current_account_id();
    std::optional<std::string> new_id;
    if (e.current_account) new_id = e.current_account->id;
    line([&] {
      return "[state] ACCOUNTS: old_current=" + debug_text(old_id) + " new_current=" + debug_text(new_id) +
             " available=" + std::to_string(e.available_accounts.size());
    });
    // An account change, including a change from or to none, swaps in the new account's cached
    // metrics and clears positions and orders. For example, going from "A" to "B" shows B's cached
    // metrics and empty lists. The same id keeps everything.
    if (new_id != old_id) {
      m_state.metrics = new_id ? cached_metrics(m_state, *new_id) : std::nullopt;
      m_state.positions.clear();
      m_state.orders.clear();
      line([&] { return "[state] Account changed \u2014 metrics_cached=" + flag(m_state.metrics.has_value()); });
    }
    m_state.current_account = std::move(e.current_account);
    m_state.accounts = std::move(e.available_accounts);
    // Lists buffered for the new account while no account was current are moved in here, and
    // positions get their symbols from the instruments already known.
    if (new_id) {
      if (auto positions = take_buffered(m_state.buffered_positions, *new_id)) {
        fill_position_symbols(*positions, m_state.instruments);
        line([&] {
          return "[state] Applying " + std::to_string(positions->size()) + " buffered positions for account " +
                 line_safe(*new_id);
        });
        m_state.positions = std::move(*positions);
      }
      if (auto orders = take_buffered(m_state.buffered_orders, *new_id)) {
        line([&] {
          return "[state] Applying " + std::to_string(orders->size()) + " buffered orders for account " +
                 line_safe(*new_id);
        });
        m_state.orders = std::move(*orders);
      }
    }
    return true;
  }

  bool operator()(broker::event::AccountSwitched&& e) {
    const auto old_id = m_state.current_account_id();
    line([&] { return "[state] ACCOUNT_SWITCHED: old=" + debug_text(old_id) + " new=" + line_safe(e.account_id); });
    const auto found = std::find_if(m_state.accounts.begin(), m_state.accounts.end(),
                                    [&](const model::Account& a) { return a.id == e.account_id; });
    // Only an account already in the accounts list can be switched to; an unknown id returns false
    // and changes nothing.
    if (found == m_state.accounts.end()) {
      line([&] {
        return "[state] ACCOUNT_SWITCHED: account " + line_safe(e.account_id) + " not found in accounts list";
      });
      return false;
    }
    const bool same = old_id == e.account_id;
    m_state.current_account = *found;
    // The metrics are refreshed from the cache even on a same-account switch, so without a cache
    // entry they become empty.
    m_state.metrics = cached_metrics(m_state, e.account_id);
    if (!same) {
      m_state.positions.clear();
      m_state.orders.clear();
    }
    line([&] {
      return "[state] Switched to account " + line_safe(e.account_id) + ", same=" + flag(same) +
             ", metrics_cached=" + flag(m_state.metrics.has_value());
    });
    return true;
  }

  bool operator()(broker::event::AccountMetrics&& e) {
    const bool matches = m_state.is_current_account(e.account_id);
    line([&] {
      return "[state] ACCOUNT_METRICS accountId=" + debug_text(e.account_id) +
             " current=" + debug_text(m_state.current_account_id()) + " matches=" + flag(matches);
    });
    // Metrics are cached under every non-empty id, current or not, so a later switch shows them at
    // once. With no current account, any id matches. For example, metrics for "A" then become the
    // live metrics too, and the result is true.
    if (!e.account_id.empty()) m_state.metrics_cache[e.account_id] = e.metrics;
    if (matches) {
      line([&] {
        return "[state] Metrics values: equity=" + debug_text(e.metrics.equity) +
               " bp=" + debug_text(e.metrics.stock_buying_power) + " openPl=" + debug_text(e.metrics.open_pl) +
               " dayRpl=" + debug_text(e.metrics.day_closed_pl);
      });
      m_state.metrics = std::move(e.metrics);
    }
    return matches;
  }

  bool operator()(broker::event::Orders&& e) {
    return apply_list(e.account_id, std::move(e.orders), m_state.buffered_orders, m_state.orders);
  }

  bool operator()(broker::event::Positions&& e) {
    return apply_list(e.account_id, std::move(e.positions), m_state.buffered_positions, m_state.positions);
  }

  bool operator()(broker::event::Instruments&& e) {
    for (auto& instrument : e.instruments) {
      line([&] {
        return "[state] INSTRUMENT sym=" + debug_text(instrument.symbol) +
               " additionalFields=" + debug_text(instrument.additional_fields);
      });
      // Instruments are keyed by symbol: a match is replaced whole, and otherwise the instrument
      // is appended.
      const auto found = std::find_if(m_state.instruments.begin(), m_state.instruments.end(),
                                      [&](const model::Instrument& i) { return i.symbol == instrument.symbol; });
      if (found != m_state.instruments.end()) {
        *found = std::move(instrument);
      } else {
        m_state.instruments.push_back(std::move(instrument));
      }
    }
    return true;
  }

  bool operator()(broker::event::PriceUpdate&& e) {
    auto& quote = e.quote;
    line([&] {
      return "[state] PRICE_UPDATE symbol=" + line_safe(quote.symbol) + " bid=" + debug_text(quote.bid) +
             " ask=" + debug_text(quote.ask) + " last=" + debug_text(quote.last);
    });
    const auto found = m_state.prices.find(quote.symbol);
    // The first quote for a symbol is stored whole, and its key is copied out before the quote is
    // moved. Later quotes merge field by field, so a quote carrying only a bid keeps the earlier
    // ask and last.
    if (found == m_state.prices.end()) {
      auto symbol = quote.symbol;
      m_state.prices.emplace(std::move(symbol), std::move(quote));
      return true;
    }
    auto& stored = found->second;
    if (quote.bid) stored.bid = quote.bid;
    if (quote.ask) stored.ask = quote.ask;
    if (quote.last) stored.last = quote.last;
    if (quote.timestamp) stored.timestamp = quote.timestamp;
    if (quote.volume) stored.volume = quote.volume;
    return true;
  }

  bool operator()(broker::event::ShortLocateDestinations&& e) {
    line([&] { return "[state] SHORT_LOCATE_DESTINATIONS: " + debug_text(e.destinations); });
    m_state.short_locate_destinations = std::move(e.destinations);
    return false;
  }

  bool operator()(broker::event::ShortLocateUpdate&& e) {
    auto& request = e.request;
    line([&] {
      return "[state] SHORT_LOCATE_UPDATE: id=" + line_safe(request.id) + " symbol=" + line_safe(request.symbol) +
             " status=" + debug_text(request.status);
    });
    auto& requests = m_state.short_locate_requests;
    // Requests are keyed by id: a match is replaced whole, and otherwise the request is appended.
    const auto found = std::find_if(requests.begin(), requests.end(),
                                    [&](const model::ShortLocateRequest& r) { return r.id == request.id; });
    if (found != requests.end()) {
      *found = std::move(request);
    } else {
      requests.push_back(std::move(request));
    }
    return true;
  }

  bool operator()(broker::event::OrderRejection&& e) {
    line([&] {
      return "[state] ORDER_REJECTION: code=" + line_safe(e.order_code) + " symbol=" + line_safe(e.symbol) +
             " reason=" + line_safe(e.reason);
    });
    bool matched = false;
    for (auto& order : m_state.orders) {
      // An order matches when its code or its id equals the event's code, or when its instrument
      // equals the symbol and it is already "REJECTED". An empty code or symbol disables that
      // test. Every matching order is marked; if none matches, the reason is dropped and the
      // result is false.
      const bool by_code = !e.order_code.empty() && ((order.order_code && *order.order_code == e.order_code) ||
                                                     (order.order_id && *order.order_id == e.order_code));
      const bool by_symbol = !e.symbol.empty() && order.instrument && *order.instrument == e.symbol && order.status &&
                             *order.status == "REJECTED";
      if (by_code || by_symbol) {
        order.reject_reason = e.reason;
        matched = true;
      }
    }
    return matched;
  }

  bool operator()(broker::event::DefaultRoutes&& e) {
    line([&] { return "[state] DEFAULT_ROUTES: " + debug_text(e.routes); });
    m_state.default_routes = std::move(e.routes);
    return false;
  }

  bool operator()(broker::event::UserSettings&& e) {
    line([&] { return "[state] USER_SETTINGS: " + std::to_string(e.settings.size()) + " keys"; });
    m_state.user_settings = std::move(e.settings);
    return false;
  }

  // These events leave the state alone.
  bool operator()(broker::event::DepthUpdate&&) { return false; }
  bool operator()(broker::event::Trade&&) { return false; }
  bool operator()(broker::event::Heartbeat&&) { return false; }
  // The orders table follows the orders' own reports; an execution moves only the close watch.
  bool operator()(broker::event::Execution&&) { return false; }

 private:
  static std::string flag(bool value) { return value ? "true" : "false"; }

  // Lines are formatted only when someone reads them.
  template <class Format>
  void line(Format&& format) {
    // The sink is tested first so the format lambda runs only when there is a sink.
    if (m_lines) m_lines(format());
  }

  // A list for `account_id`: buffered while no account is current, applied when it is the
  // current account's (or, with no account, when it names none), else dropped.
  template <class T>
  bool apply_list(const std::string& account_id, std::vector<T>&& list,
                  std::unordered_map<std::string, std::vector<T>>& buffers, std::vector<T>& current) {
    // With no current account, a list naming an account replaces that account's buffer and returns
    // false. A list with an empty id passes is_current_account only when no account is current. So
    // with "A" current, lists for "B" or with no id are dropped.
    if (!m_state.current_account && !account_id.empty()) {
      buffers[account_id] = std::move(list);
      return false;
    }
    if (!m_state.is_current_account(account_id)) return false;
    if constexpr (std::is_same_v<T, model::Position>) fill_position_symbols(list, m_state.instruments);
    current = std::move(list);
    return true;
  }

  AppState& m_state;
  const StateLineSink& m_lines;
};

}  // namespace

const StateLineSink& default_state_line_sink() { return log::debug_line_sink(); }

bool AppState::apply_event(broker::BrokerEvent event, const StateLineSink& lines) {
  // The event is moved into the overload chosen for its kind.
  return std::visit(Applier(*this, lines), std::move(event));
}

std::optional<std::string> AppState::current_account_id() const {
  if (!current_account) return std::nullopt;
  return current_account->id;
}

bool AppState::is_current_account(std::string_view account_id) const {
  // An empty id matches only when no account is current; a non-empty id matches the current
  // account, or any id when there is none.
  if (account_id.empty()) return !current_account;
  return !current_account || current_account->id == account_id;
}

bool AppState::user_has_stock_route() const {
  if (!current_account) return false;
  // The key is built from the current account id, so account "A1" checks "DEFAULT_ORDER_ROUTE_A1
  // STOCK". Only the key's presence counts, not its value.
  return user_settings.contains("DEFAULT_ORDER_ROUTE_" + current_account->id + " STOCK");
}

}  // namespace kestrune::state
