#pragma once
// What the IBKR adapter asks of a TWS API connection. The real one is the TWS client; tests
// script one. Releasing the last handle closes the connection and ends every feed taken
// from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ibkr/order_update_feed.h"
#include "ibkr/pnl_feed.h"
#include "ibkr/reply_feed.h"
#include "tws/replies.h"
#include "tws/requests.h"
#include "tws/tws_error.h"

namespace kestrune::ibkr {

class TwsApi {
 public:
  virtual ~TwsApi() = default;

  virtual int server_version() const = 0;
  // The accounts of the login in TWS's order; empty when the connection ends first.
  virtual tws::TwsResult<std::vector<std::string>> managed_accounts() = 0;
  // Refused, with the reason, once the connection has ended.
  virtual tws::TwsResult<std::unique_ptr<OrderUpdateFeed>> order_update_stream() = 0;
  virtual tws::TwsResult<std::unique_ptr<PnlFeed>> pnl(const std::string& account, const std::string& model_code) = 0;

  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> account_summary(const std::string& group,
                                                                     const std::string& tags) = 0;
  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> positions() = 0;
  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> all_open_orders() = 0;

  // Each call a new id, never given back; refused once the ids TWS takes are used up.
  virtual tws::TwsResult<std::int64_t> next_order_id() = 0;
  // Returns once the order is handed to the connection; nothing is read back.
  virtual tws::TwsResult<void> place_order(std::int64_t order_id, const tws::ContractSpec& contract,
                                           const tws::OrderSpec& order) = 0;
  // TWS's replies for the order (statuses, open orders, notices); they end once the cancel
  // limit has passed since the request, however many replies came meanwhile.
  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> cancel_order(std::int64_t order_id,
                                                                  const std::string& manual_cancel_time) = 0;

  virtual tws::TwsResult<std::vector<tws::SymbolSample>> matching_symbols(const std::string& pattern) = 0;
  // Every entry up to TWS's end marker, which alone gives an empty list; an error when TWS
  // answers with one (200 when it knows no such contract).
  virtual tws::TwsResult<std::vector<tws::ContractDetails>> contract_details(const tws::ContractSpec& contract) = 0;
};

}  // namespace kestrune::ibkr
