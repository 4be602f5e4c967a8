#pragma once
// Daily P&L updates of one account. Releasing the subscription cancels it at TWS.
#include <cstdint>
#include <memory>
#include <optional>

#include "tws/connection.h"

namespace kestrune::tws {

class PnlSubscription {
 public:
  PnlSubscription(std::shared_ptr<Connection> connection, std::int64_t request_id, std::shared_ptr<ReplyQueue> queue);
  PnlSubscription(PnlSubscription&&) noexcept = default;
  PnlSubscription& operator=(PnlSubscription&&) noexcept = default;
  ~PnlSubscription();

  // Waits for the next update; nothing once the connection closed (the last client handle
  // released included) or TWS reported an error for the subscription.
  std::optional<Pnl> next();

 private:
  std::shared_ptr<Connection> m_connection;
  std::int64_t m_request_id = 0;
  std::shared_ptr<ReplyQueue> m_queue;
};

}  // namespace kestrune::tws
