#include "tws/order_updates.h"

namespace kestrune::tws {

OrderUpdates::OrderUpdates(std::shared_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_queue(m_connection->open_route(Route{Route::Kind::OrderUpdates, 0})) {}

OrderUpdates::~OrderUpdates() {
  if (m_connection) m_connection->close_route(Route{Route::Kind::OrderUpdates, 0}, m_queue);
}

std::optional<Taken> OrderUpdates::try_next() { return m_queue->try_take(); }

}  // namespace kestrune::tws
