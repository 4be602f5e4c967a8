#pragma once
// The IBKR broker: one shared record per connection, holding the shutdown flag, the client
// slot and the current account id. Locks are held only to copy or swap a value.
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "broker/broker.h"
#include "ibkr/tws_api.h"
#include "ibkr/tws_entered_orders.h"
#include "log/line_sink.h"

namespace kestrune::ibkr {

class IbkrBroker final : public broker::Broker {
 public:
  IbkrBroker(std::shared_ptr<std::atomic<bool>> shutdown, std::shared_ptr<TwsApi> client, std::string account_id,
             log::LineSink lines = log::stderr_line_sink());

  // A second handle to the client, valid while held; fails once disconnect emptied the slot.
  broker::Result<std::shared_ptr<TwsApi>> current_client() const;
  std::string account_id() const;
  const std::shared_ptr<std::atomic<bool>>& shutdown_flag() const { return m_shutdown; }
  // Takes every order the connection reports (snapshot, fetches, order stream), so that a
  // cancel knows which chain ids are perm ids.
  void note_reported(const model::Order& order) { m_tws_entered.note(order); }

  broker::Result<std::string> place_order(const std::string& symbol, const std::string& side,
                                          const std::string& order_type, double quantity,
                                          std::optional<double> limit_price, std::optional<double> stop_price,
                                          const std::string& time_in_force,
                                          const std::optional<std::string>& position_effect,
                                          const std::optional<std::string>& instrument_id) override;
  broker::Result<std::string> cancel_order(const std::string& account_id, const std::string& order_id) override;
  broker::Result<std::string> close_position(const std::string& position_code, const std::string& symbol) override;
  broker::Result<std::vector<broker::SymbolSuggestion>> search_symbol(const std::string& query) override;
  broker::Result<model::Instrument> get_instrument_info(const std::string& symbol) override;
  broker::Result<void> switch_account(const std::string& account_id) override;
  broker::Result<void> subscribe_quotes(const std::vector<std::string>& symbols) override;
  broker::Result<void> subscribe_depth(const std::vector<std::string>& add,
                                       const std::vector<std::string>& remove) override;
  broker::Result<void> subscribe_time_and_sales(const std::vector<std::string>& add,
                                                const std::vector<std::string>& remove) override;
  broker::Result<std::vector<model::Position>> get_positions() override;
  broker::Result<std::vector<model::Order>> get_orders() override;
  std::string broker_name() const override { return "ibkr"; }
  broker::Result<void> request_order_history(std::int64_t from_ms, std::int64_t to_ms) override;
  broker::Result<void> request_short_locate(const std::string& symbol, std::int64_t quantity,
                                            const std::string& destination) override;
  broker::Result<void> accept_short_locate(const std::string& locate_id) override;
  broker::Result<void> decline_short_locate(const std::string& locate_id) override;
  void disconnect() override;
  broker::FetchedLists fetched_lists() const override { return {.positions = true, .orders = true}; }

 private:
  std::shared_ptr<std::atomic<bool>> m_shutdown;
  mutable std::mutex m_client_lock;
  std::shared_ptr<TwsApi> m_client;
  mutable std::shared_mutex m_account_lock;
  std::string m_account_id;
  log::LineSink m_lines;
  TwsEnteredOrders m_tws_entered;
};

}  // namespace kestrune::ibkr
