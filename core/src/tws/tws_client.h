#pragma once
// A connection to TWS or IB Gateway. The handle owns the connection: when it is released,
// the socket closes and every stream and subscription taken from it ends.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tws/order_updates.h"
#include "tws/pnl_subscription.h"
#include "tws/request_stream.h"
#include "tws/settings.h"

namespace kestrune::tws {

class TwsClient {
 public:
  // Connects, agrees a server version in 100..176 and starts the API session; returns once
  // TWS has given the first order id.
  static TwsResult<std::unique_ptr<TwsClient>> connect(std::string_view address, std::int32_t client_id,
                                                       Settings settings = {});
  TwsClient(const TwsClient&) = delete;
  TwsClient& operator=(const TwsClient&) = delete;
  ~TwsClient();

  int server_version() const { return m_connection->server_version(); }
  // The accounts TWS manages; empty when the connection ends before it sends them.
  TwsResult<std::vector<std::string>> managed_accounts() const;
  // Each call a new id, never given back; refused once the ids TWS takes are used up.
  TwsResult<std::int64_t> next_order_id() { return m_connection->take_id(); }
  TwsResult<std::int64_t> next_request_id() { return m_connection->take_id(); }

  // Refused once the connection has ended, with the reason it ended.
  TwsResult<OrderUpdates> order_update_stream() const;
  // Refused below server 127, which has no P&L.
  TwsResult<PnlSubscription> pnl(const std::string& account, const std::string& model_code) const;

  TwsResult<RequestStream> account_summary(const std::string& group, const std::string& tags);
  TwsResult<RequestStream> positions();
  TwsResult<RequestStream> all_open_orders();

  // Returns once the order is written. Below server 101 only whole quantities can be sent.
  // An order id outside 1..2147483647 is refused here and for a cancel.
  TwsResult<void> place_order(std::int64_t order_id, const ContractSpec& contract, const OrderSpec& order);
  // The replies for the order: statuses, open orders and errors for its id.
  TwsResult<RequestStream> cancel_order(std::int64_t order_id, const std::string& manual_cancel_time);

  // Refused below server 108, which has no symbol search.
  TwsResult<std::vector<SymbolSample>> matching_symbols(const std::string& pattern);
  // Every entry up to TWS's end marker; an error when TWS answers with one (200 when it
  // knows no such contract).
  TwsResult<std::vector<ContractDetails>> contract_details(const ContractSpec& contract);

 private:
  TwsClient(std::shared_ptr<Connection> connection, std::thread reader);

  TwsResult<RequestStream> fetch(Route route, const Fields& request, std::optional<Fields> cancel,
                                 std::binary_semaphore* turn);

  std::shared_ptr<Connection> m_connection;
  std::thread m_reader;
};

}  // namespace kestrune::tws
