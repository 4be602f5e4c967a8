#pragma once
// Every order message of the connection (open orders, statuses, executions, commission
// reports, errors that carry an order id) for as long as this subscription lives.
#include <memory>
#include <optional>

#include "tws/connection.h"

namespace kestrune::tws {

class OrderUpdates {
 public:
  explicit OrderUpdates(std::shared_ptr<Connection> connection);
  OrderUpdates(OrderUpdates&&) noexcept = default;
  OrderUpdates& operator=(OrderUpdates&&) noexcept = default;
  ~OrderUpdates();

  // Never waits: one update, nothing for now, or the end once the connection has closed.
  std::optional<Taken> try_next();

 private:
  std::shared_ptr<Connection> m_connection;
  std::shared_ptr<ReplyQueue> m_queue;
};

}  // namespace kestrune::tws
