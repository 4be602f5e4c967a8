#include "tws/pnl_subscription.h"

namespace kestrune::tws {

PnlSubscription::PnlSubscription(std::shared_ptr<Connection> connection, std::int64_t request_id,
                                 std::shared_ptr<ReplyQueue> queue)
    : m_connection(std::move(connection)), m_request_id(request_id), m_queue(std::move(queue)) {}

PnlSubscription::~PnlSubscription() {
  if (!m_connection) return;
  m_connection->close_route(Route{Route::Kind::Request, m_request_id}, m_queue);
  if (!m_connection->is_closed()) (void)m_connection->send(cancel_pnl_request(m_request_id));
}

std::optional<Pnl> PnlSubscription::next() {
  for (;;) {
    auto taken = m_queue->take();
    if (!taken) return std::nullopt;
    if (auto* pnl = std::get_if<Pnl>(&*taken)) return *pnl;
    if (std::holds_alternative<ErrorNotice>(*taken)) {
      m_queue->finish(StreamEnd{StreamEnd::Why::Closed, "TWS ended the P&L subscription"});
      return std::nullopt;
    }
  }
}

}  // namespace kestrune::tws
