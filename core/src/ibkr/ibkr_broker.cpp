/*
 * Implements the broker interface for one TWS connection by handing each operation to a helper
 * that takes the current client. Operations first copy the client handle under m_client_lock, so
 * disconnect can empty the slot while a call already in flight keeps its own handle. The account
 * id is read under a shared lock and replaced under an exclusive one. Quote, depth, time-and-sales
 * and history requests return success at once. Short locates return an error, and close_position
 * refers the caller to close_symbol_position.
 */
#include "ibkr/ibkr_broker.h"

#include "ibkr/cancel_order.h"
#include "ibkr/fetch_open_orders.h"
#include "ibkr/fetch_positions.h"
#include "ibkr/instrument_details.h"
#include "ibkr/order_id_text.h"
#include "ibkr/order_to_tws.h"
#include "ibkr/stock_contract.h"
#include "ibkr/submit_order.h"
#include "ibkr/symbol_search.h"

namespace kestrune::ibkr {
namespace {

// The one error shared by all three short-locate operations.
broker::Result<void> short_locate_unsupported() {
  return std::unexpected(broker::BrokerError::http("Short locate not supported"));
}

}  // namespace

IbkrBroker::IbkrBroker(std::shared_ptr<std::atomic<bool>> shutdown, std::shared_ptr<TwsApi> client,
                       std::string account_id, log::LineSink lines)
    : m_shutdown(std::move(shutdown)),
      m_client(std::move(client)),
      m_account_id(std::move(account_id)),
      m_lines(std::move(lines)) {}

// The shared pointer is copied under the lock, which gives the caller its own handle; once
// disconnect has reset the slot, this gives a config error.
broker::Result<std::shared_ptr<TwsApi>> IbkrBroker::current_client() const {
  std::lock_guard guard(m_client_lock);
  if (!m_client) return std::unexpected(broker::BrokerError::config("IBKR client disconnected"));
  return m_client;
}

// Returns a copy, so the caller's string stays valid after switch_account replaces the id.
std::string IbkrBroker::account_id() const {
  std::shared_lock guard(m_account_lock);
  return m_account_id;
}

broker::Result<std::string> IbkrBroker::place_order(const std::string& symbol, const std::string& side,
                                                    const std::string& order_type, double quantity,
                                                    std::optional<double> limit_price, std::optional<double>,
                                                    const std::string& time_in_force, const std::optional<std::string>&,
                                                    const std::optional<std::string>&) {
  // If order_to_tws cannot build the order, its error is returned before a contract is made or
  // anything is sent.
  auto order = order_to_tws(side, order_type, quantity, limit_price, time_in_force);
  if (!order) return std::unexpected(order.error());
  // submit_order is given the broker itself rather than a client handle.
  return submit_order(*this, stock_contract(symbol), std::move(*order));
}

broker::Result<std::string> IbkrBroker::cancel_order(const std::string&, const std::string& order_id) {
  // The page cancels by chain id. That of an order entered at TWS is its perm id; its order
  // id is 0, which no cancel takes, so it is refused rather than sent for the order whose id
  // equals the perm id: the trader cancels it at TWS.
  if (m_tws_entered.holds(order_id))
    return std::unexpected(broker::BrokerError::refused(std::string(entered_at_tws_cancel_text)));
  // A chain id that does not parse as an order id fails with a config error before any client is
  // taken.
  const auto id = parse_order_id(order_id);
  if (!id) return std::unexpected(broker::BrokerError::config("Invalid order ID: " + order_id));
  // The client is taken only after both checks, and a disconnected broker fails here.
  auto client = current_client();
  if (!client) return std::unexpected(client.error());
  return cancel_and_confirm(**client, *id);
}

broker::Result<std::string> IbkrBroker::close_position(const std::string&, const std::string& symbol) {
  return std::unexpected(broker::BrokerError::config("Use close_symbol_position for " + symbol + " instead"));
}

broker::Result<std::vector<broker::SymbolSuggestion>> IbkrBroker::search_symbol(const std::string& query) {
  auto client = current_client();
  if (!client) return std::unexpected(client.error());
  return search_symbols(**client, query);
}

broker::Result<model::Instrument> IbkrBroker::get_instrument_info(const std::string& symbol) {
  auto client = current_client();
  if (!client) return std::unexpected(client.error());
  return instrument_details(**client, symbol);
}

// Always succeeds; the id is stored as given, with no check against the login's accounts.
broker::Result<void> IbkrBroker::switch_account(const std::string& account_id) {
  std::unique_lock guard(m_account_lock);
  m_account_id = account_id;
  return {};
}

broker::Result<void> IbkrBroker::subscribe_quotes(const std::vector<std::string>&) { return {}; }

broker::Result<void> IbkrBroker::subscribe_depth(const std::vector<std::string>&, const std::vector<std::string>&) {
  return {};
}

broker::Result<void> IbkrBroker::subscribe_time_and_sales(const std::vector<std::string>&,
                                                          const std::vector<std::string>&) {
  return {};
}

// The account id is read at call time, so an earlier switch_account takes effect here.
broker::Result<std::vector<model::Position>> IbkrBroker::get_positions() {
  auto client = current_client();
  if (!client) return std::unexpected(client.error());
  // A failed fetch is the caller's error, not an account without positions.
  auto positions = fetch_positions(**client, account_id());
  if (!positions) {
    return std::unexpected(broker::BrokerError::config("failed to fetch positions: " + positions.error().text));
  }
  return std::move(*positions);
}

broker::Result<std::vector<model::Order>> IbkrBroker::get_orders() {
  auto client = current_client();
  if (!client) return std::unexpected(client.error());
  auto orders = fetch_open_orders(**client, m_lines);
  // Each fetched order is noted so that a later cancel_order can recognize the chain ids of orders
  // entered at TWS.
  for (const model::Order& order : orders) note_reported(order);
  return orders;
}

broker::Result<void> IbkrBroker::request_order_history(std::int64_t, std::int64_t) { return {}; }

broker::Result<void> IbkrBroker::request_short_locate(const std::string&, std::int64_t, const std::string&) {
  return short_locate_unsupported();
}

broker::Result<void> IbkrBroker::accept_short_locate(const std::string&) { return short_locate_unsupported(); }

broker::Result<void> IbkrBroker::decline_short_locate(const std::string&) { return short_locate_unsupported(); }

void IbkrBroker::disconnect() {
  log::write_line(m_lines, "[ibkr] disconnect: setting shutdown flag");
  // The flag is set before the lock is taken, so threads watching it see the shutdown without
  // waiting for the client lock.
  m_shutdown->store(true);
  std::lock_guard guard(m_client_lock);
  // A second disconnect finds the slot empty and only logs.
  if (!m_client) {
    log::write_line(m_lines, "[ibkr] disconnect: client already gone");
    return;
  }
  // Releasing the slot's handle closes the connection once no operation holds another.
  m_client.reset();
  log::write_line(m_lines, "[ibkr] disconnect: client dropped, subscriptions will unblock");
}

}  // namespace kestrune::ibkr
