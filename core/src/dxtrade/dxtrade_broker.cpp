/*
 * Holds the session, the stock route and a shared account-id slot. It supplies the checked account
 * id and the full URLs that requests use. Positions and orders return empty lists here, and
 * `fetched_lists` reports that neither was fetched. `disconnect` does nothing.
 */
#include "dxtrade/dxtrade_broker.h"

#include <utility>

namespace kestrune::dxtrade {
namespace {

// The one body of get_positions and get_orders: those lists arrive only on the push channel.
template <class Record>
broker::Result<std::vector<Record>> dxtrade_empty_list() {
  return std::vector<Record>{};
}

}  // namespace

DxTradeBroker::DxTradeBroker(DxTradeSession session, std::optional<std::string> stock_route,
                             std::shared_ptr<AccountIdSlot> account_id)
    : m_session(std::move(session)), m_stock_route(std::move(stock_route)), m_account_id(std::move(account_id)) {}

broker::Result<void> DxTradeBroker::check_account_id(std::string_view account_id) {
  if (account_id.empty()) {
    return std::unexpected(broker::BrokerError::http("No account to send the request for: the account id is empty"));
  }
  return {};
}

broker::Result<std::string> DxTradeBroker::trading_account_id() const {
  // The slot is read on every call, so a new account stored in the shared slot is used by the next
  // request; an empty slot becomes "" and fails the check.
  std::string account_id = m_account_id->get().value_or("");
  if (auto checked = check_account_id(account_id); !checked) return std::unexpected(std::move(checked.error()));
  return account_id;
}

std::string DxTradeBroker::url(std::string_view path) const {
  // Nothing is put between the two parts; with a base URL that has no trailing "/", a path "/x"
  // gives "base/x".
  std::string full = m_session.base_url;
  full += path;
  return full;
}

broker::Result<std::vector<model::Position>> DxTradeBroker::get_positions() {
  return dxtrade_empty_list<model::Position>();
}

broker::Result<std::vector<model::Order>> DxTradeBroker::get_orders() { return dxtrade_empty_list<model::Order>(); }

// Both are false, matching the empty lists the two getters above return.
broker::FetchedLists DxTradeBroker::fetched_lists() const { return {.positions = false, .orders = false}; }

std::string DxTradeBroker::broker_name() const { return "dxtrade"; }

// Nothing is released; the agent and cookie jar stay in `m_session` until the broker itself is
// destroyed.
void DxTradeBroker::disconnect() {}

}  // namespace kestrune::dxtrade
