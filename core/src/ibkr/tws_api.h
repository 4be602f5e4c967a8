#pragma once
// What the IBKR adapter asks of a TWS API connection. The real one is the TWS client; tests
// script one. Releasing the last handle closes the connection and ends every feed taken
// from it.
#include <memory>
#include <string>
#include <vector>

#include "ibkr/order_update_feed.h"
#include "ibkr/pnl_feed.h"
#include "ibkr/reply_feed.h"
#include "tws/tws_error.h"

namespace kestrune::ibkr {

class TwsApi {
 public:
  virtual ~TwsApi() = default;

  virtual int server_version() const = 0;
  // The accounts of the login in TWS's order; empty when the connection ends first.
  virtual tws::TwsResult<std::vector<std::string>> managed_accounts() = 0;
  virtual tws::TwsResult<std::unique_ptr<OrderUpdateFeed>> order_update_stream() = 0;
  virtual tws::TwsResult<std::unique_ptr<PnlFeed>> pnl(const std::string& account, const std::string& model_code) = 0;

  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> account_summary(const std::string& group,
                                                                     const std::string& tags) = 0;
  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> positions() = 0;
  virtual tws::TwsResult<std::unique_ptr<ReplyFeed>> all_open_orders() = 0;
};

}  // namespace kestrune::ibkr
