#include "tws/tws_client.h"

#include <cmath>

#include "tws/id_range.h"
#include "tws/notice_text.h"
#include "tws/server_version.h"
#include "tws/session_start.h"

namespace kestrune::tws {

namespace {

TwsError error_from(const StreamEnd& end) { return TwsError{end.text}; }

TwsError error_from(const ErrorNotice& notice) { return TwsError{notice_text(notice)}; }

TwsError too_old_for(int server_version, const std::string& what, int needed) {
  return TwsError{"TWS server version " + std::to_string(server_version) + " does not support " + what + " (needs " +
                  std::to_string(needed) + ")"};
}

}  // namespace

TwsResult<std::unique_ptr<TwsClient>> TwsClient::connect(std::string_view address, std::int32_t client_id,
                                                         Settings settings) {
  const auto deadline = std::chrono::steady_clock::now() + settings.connect_timeout;
  auto socket = Socket::connect(address, settings.connect_timeout);
  if (!socket) return std::unexpected(socket.error());
  auto session = start_session(*socket, client_id, deadline);
  if (!session) return std::unexpected(session.error());
  auto connection = std::make_shared<Connection>(std::move(*socket), session->server_version, settings,
                                                 session->next_order_id, std::move(session->managed_accounts));
  std::thread reader([connection, buffered = std::move(session->buffered)]() mutable {
    connection->read_until_closed(std::move(buffered));
  });
  return std::unique_ptr<TwsClient>(new TwsClient(std::move(connection), std::move(reader)));
}

TwsClient::TwsClient(std::shared_ptr<Connection> connection, std::thread reader)
    : m_connection(std::move(connection)), m_reader(std::move(reader)) {}

TwsClient::~TwsClient() {
  m_connection->close("the TWS client was released");
  m_reader.join();
}

TwsResult<std::vector<std::string>> TwsClient::managed_accounts() const {
  return m_connection->managed_accounts(m_connection->settings().connect_timeout);
}

TwsResult<OrderUpdates> TwsClient::order_update_stream() const {
  if (auto reason = m_connection->closed_reason()) return std::unexpected(TwsError{std::move(*reason)});
  return OrderUpdates(m_connection);
}

TwsResult<PnlSubscription> TwsClient::pnl(const std::string& account, const std::string& model_code) const {
  if (server_version() < server_version::pnl) {
    return std::unexpected(too_old_for(server_version(), "P&L", server_version::pnl));
  }
  const auto request_id = m_connection->take_id();
  if (!request_id) return std::unexpected(request_id.error());
  const Route route{Route::Kind::Request, *request_id};
  auto queue = m_connection->open_route(route);
  if (auto sent = m_connection->send(pnl_request(*request_id, account, model_code)); !sent) {
    m_connection->close_route(route, queue);
    return std::unexpected(sent.error());
  }
  return PnlSubscription(m_connection, *request_id, std::move(queue));
}

TwsResult<RequestStream> TwsClient::fetch(Route route, const Fields& request, std::optional<Fields> cancel,
                                          std::binary_semaphore* turn) {
  const auto limit = route.kind == Route::Kind::Order ? m_connection->settings().cancel_timeout
                                                      : m_connection->settings().fetch_quiet_timeout;
  if (turn && !turn->try_acquire_for(limit)) {
    return std::unexpected(TwsError{"timed out waiting for an earlier request of the same kind"});
  }
  // The route opens before the request goes out, so no reply can come before it; the stream,
  // which cancels what it ends, only once the request is out.
  auto queue = m_connection->open_route(route);
  if (auto sent = m_connection->send(request); !sent) {
    m_connection->close_route(route, queue);
    if (turn) turn->release();
    return std::unexpected(sent.error());
  }
  return RequestStream(RequestStream::Parts{m_connection, route, std::move(queue), std::move(cancel), limit, turn});
}

TwsResult<RequestStream> TwsClient::account_summary(const std::string& group, const std::string& tags) {
  const auto request_id = m_connection->take_id();
  if (!request_id) return std::unexpected(request_id.error());
  return fetch(Route{Route::Kind::Request, *request_id}, account_summary_request(*request_id, group, tags),
               cancel_account_summary_request(*request_id), nullptr);
}

TwsResult<RequestStream> TwsClient::positions() {
  return fetch(Route{Route::Kind::Positions, 0}, positions_request(), cancel_positions_request(),
               &m_connection->positions_turn());
}

TwsResult<RequestStream> TwsClient::all_open_orders() {
  return fetch(Route{Route::Kind::OpenOrders, 0}, all_open_orders_request(), std::nullopt,
               &m_connection->open_orders_turn());
}

TwsResult<void> TwsClient::place_order(std::int64_t order_id, const ContractSpec& contract, const OrderSpec& order) {
  // Before fractional positions the quantity is an integer field; rounding would trade
  // another quantity than the one asked for.
  if (server_version() < server_version::fractional_positions &&
      order.total_quantity != std::trunc(order.total_quantity)) {
    return std::unexpected(
        too_old_for(server_version(), "fractional quantities", server_version::fractional_positions));
  }
  if (auto valid = check_order_id(order_id); !valid) return valid;
  return m_connection->send(place_order_request(server_version(), order_id, contract, order));
}

TwsResult<RequestStream> TwsClient::cancel_order(std::int64_t order_id, const std::string& manual_cancel_time) {
  if (auto valid = check_order_id(order_id); !valid) return std::unexpected(valid.error());
  return fetch(Route{Route::Kind::Order, order_id},
               cancel_order_request(server_version(), order_id, manual_cancel_time), std::nullopt, nullptr);
}

TwsResult<std::vector<SymbolSample>> TwsClient::matching_symbols(const std::string& pattern) {
  if (server_version() < server_version::matching_symbols) {
    return std::unexpected(too_old_for(server_version(), "symbol search", server_version::matching_symbols));
  }
  const auto request_id = m_connection->take_id();
  if (!request_id) return std::unexpected(request_id.error());
  auto stream = fetch(Route{Route::Kind::Request, *request_id}, matching_symbols_request(*request_id, pattern),
                      std::nullopt, nullptr);
  if (!stream) return std::unexpected(stream.error());
  const auto deadline = std::chrono::steady_clock::now() + m_connection->settings().lookup_timeout;
  for (;;) {
    auto taken = stream->next_before(deadline);
    if (!taken) return std::unexpected(error_from(taken.error()));
    if (auto* samples = std::get_if<SymbolSamples>(&*taken)) return std::move(samples->samples);
    if (auto* notice = std::get_if<ErrorNotice>(&*taken)) return std::unexpected(error_from(*notice));
  }
}

TwsResult<std::vector<ContractDetails>> TwsClient::contract_details(const ContractSpec& contract) {
  const auto request_id = m_connection->take_id();
  if (!request_id) return std::unexpected(request_id.error());
  auto stream = fetch(Route{Route::Kind::Request, *request_id, contract_lookup_refusals},
                      contract_details_request(server_version(), *request_id, contract), std::nullopt, nullptr);
  if (!stream) return std::unexpected(stream.error());
  const auto deadline = std::chrono::steady_clock::now() + m_connection->settings().lookup_timeout;
  std::vector<ContractDetails> found;
  for (;;) {
    auto taken = stream->next_before(deadline);
    if (!taken) return std::unexpected(error_from(taken.error()));
    if (auto* details = std::get_if<ContractDetails>(&*taken)) found.push_back(std::move(*details));
    if (std::holds_alternative<ContractDetailsEnd>(*taken)) return found;
    if (auto* notice = std::get_if<ErrorNotice>(&*taken)) return std::unexpected(error_from(*notice));
  }
}

}  // namespace kestrune::tws
