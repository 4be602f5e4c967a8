#pragma once
// The dxTrade implementation of the Broker interface: every operation is a REST call of the
// logged-in session. Positions, orders, quotes and locate states arrive on the push channel,
// so nothing here changes local state except the account an account switch selects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "broker/broker.h"
#include "dxtrade/account_id_slot.h"
#include "dxtrade/session.h"

namespace kestrune::dxtrade {

class DxTradeBroker final : public broker::Broker {
 public:
  // `session` holds the base URL, CSRF token, tracking id, agent and cookie jar of the
  // connection; `stock_route` is the account's default route for stocks, sent with every
  // order when set; `account_id` (not null) is the account orders go to.
  DxTradeBroker(DxTradeSession session, std::optional<std::string> stock_route,
                std::shared_ptr<AccountIdSlot> account_id);

  // Orders: each sends a pre-check and then the order, the same body to both.
  broker::Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                          const std::string& order_type, double quantity,
                                          std::optional<double> limit_price, std::optional<double> stop_price,
                                          const std::string& time_in_force,
                                          const std::optional<std::string>& position_effect,
                                          const std::optional<std::string>& instrument_id) override;
  broker::Result<std::string> cancel_order(const std::string& account_id, const std::string& order_id) override;
  broker::Result<std::string> close_position(const std::string& position_code, const std::string& symbol) override;

  // Lookups, the account switch, and the requests that ask the server to push data (these
  // ignore every reply and always succeed).
  broker::Result<std::vector<broker::SymbolSuggestion>> search_symbol(const std::string& query) override;
  broker::Result<model::Instrument> get_instrument_info(const std::string& symbol) override;
  broker::Result<void> switch_account(const std::string& account_id) override;
  broker::Result<void> subscribe_quotes(const std::vector<std::string>& symbols) override;
  broker::Result<void> subscribe_depth(const std::vector<std::string>& add,
                                       const std::vector<std::string>& remove) override;
  broker::Result<void> subscribe_time_and_sales(const std::vector<std::string>& add,
                                                const std::vector<std::string>& remove) override;
  broker::Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) override;

  // Positions and orders come only by push: these send nothing and return empty lists.
  broker::Result<std::vector<model::Position>> get_positions() override;
  broker::Result<std::vector<model::Order>> get_orders() override;
  broker::FetchedLists fetched_lists() const override;
  std::string broker_name() const override;

  // Short locates; a refusal, by status or in a success reply, is an error.
  broker::Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity,
                                            const std::string& destination) override;
  broker::Result<void> accept_short_locate(const std::string& locate_id) override;
  broker::Result<void> decline_short_locate(const std::string& locate_id) override;

  // The session has nothing to close; calls still running reach the server.
  void disconnect() override;

 private:
  // The stored account id; an error when there is none or it is empty, since a request for
  // the account "" would go to no account the user chose.
  broker::Result<std::string> trading_account_id() const;
  static broker::Result<void> check_account_id(std::string_view account_id);
  // "{base_url}{path}".
  std::string url(std::string_view path) const;

  const DxTradeSession m_session;
  const std::optional<std::string> m_stock_route;
  const std::shared_ptr<AccountIdSlot> m_account_id;
};

}  // namespace kestrune::dxtrade
