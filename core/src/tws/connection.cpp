#include "tws/connection.h"

#include <algorithm>
#include <array>

#include "tws/id_range.h"
#include "tws/information_notice.h"
#include "tws/notice_text.h"
#include "tws/requests.h"

namespace kestrune::tws {

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

Connection::Connection(Socket socket, int server_version, Settings settings, std::int64_t next_order_id,
                       std::optional<std::vector<std::string>> managed_accounts)
    : m_socket(std::move(socket)),
      m_server_version(server_version),
      m_settings(settings),
      m_next_id(next_order_id),
      m_managed_accounts(std::move(managed_accounts)) {}

TwsResult<void> Connection::send(const Fields& fields) {
  // A NUL would end its field early and shift every later field: TWS would read another
  // request than the one meant.
  if (std::ranges::any_of(fields, [](const std::string& field) { return field.find('\0') != std::string::npos; })) {
    return std::unexpected(TwsError{"a text to send holds a NUL byte, which TWS would read as the end of its field"});
  }
  if (auto reason = closed_reason()) return std::unexpected(TwsError{std::move(*reason)});
  const std::string frame = encode_message(fields);
  std::lock_guard guard(m_write_lock);
  return m_socket.send_all(frame);
}

std::shared_ptr<ReplyQueue> Connection::open_route(Route route) {
  auto queue = std::make_shared<ReplyQueue>();
  std::lock_guard guard(m_lock);
  if (m_closed_reason) {
    queue->finish(StreamEnd{StreamEnd::Why::Closed, *m_closed_reason});
    return queue;
  }
  switch (route.kind) {
    case Route::Kind::Request:
      m_requests[route.id] = OpenRequest{queue, route.refusals};
      break;
    case Route::Kind::Order:
      m_orders[route.id] = queue;
      break;
    case Route::Kind::Positions:
      m_positions = queue;
      break;
    case Route::Kind::OpenOrders:
      m_open_orders = queue;
      break;
    case Route::Kind::OrderUpdates:
      m_order_updates.push_back(queue);
      break;
  }
  return queue;
}

void Connection::close_route(Route route, const std::shared_ptr<ReplyQueue>& queue) {
  std::lock_guard guard(m_lock);
  switch (route.kind) {
    case Route::Kind::Request:
      if (const auto found = m_requests.find(route.id); found != m_requests.end() && found->second.queue == queue) {
        m_requests.erase(found);
      }
      break;
    case Route::Kind::Order:
      if (const auto found = m_orders.find(route.id); found != m_orders.end() && found->second == queue) {
        m_orders.erase(found);
      }
      break;
    case Route::Kind::Positions:
      if (m_positions == queue) m_positions.reset();
      break;
    case Route::Kind::OpenOrders:
      if (m_open_orders == queue) m_open_orders.reset();
      break;
    case Route::Kind::OrderUpdates:
      std::erase(m_order_updates, queue);
      break;
  }
}

void Connection::close(const std::string& reason) {
  std::vector<std::shared_ptr<ReplyQueue>> routes;
  {
    std::lock_guard guard(m_lock);
    if (m_closed_reason) return;
    m_closed_reason = reason;
    for (auto& [id, request] : m_requests) routes.push_back(request.queue);
    for (auto& [id, queue] : m_orders) routes.push_back(queue);
    for (auto& queue : {m_positions, m_open_orders}) {
      if (queue) routes.push_back(queue);
    }
    routes.insert(routes.end(), m_order_updates.begin(), m_order_updates.end());
    m_requests.clear();
    m_orders.clear();
    m_positions.reset();
    m_open_orders.reset();
    m_order_updates.clear();
  }
  m_socket.shut_down();
  m_accounts_arrived.notify_all();
  for (const auto& queue : routes) queue->finish(StreamEnd{StreamEnd::Why::Closed, reason});
}

bool Connection::is_closed() const { return closed_reason().has_value(); }

std::optional<std::string> Connection::closed_reason() const {
  std::lock_guard guard(m_lock);
  return m_closed_reason;
}

TwsResult<std::vector<std::string>> Connection::managed_accounts(std::chrono::milliseconds timeout) {
  bool asked = false;
  {
    std::lock_guard guard(m_lock);
    asked = m_managed_accounts.has_value() || m_closed_reason.has_value();
  }
  // TWS sends the list unasked at start-up; ask only when it has not come yet.
  if (!asked) {
    if (auto sent = send(managed_accounts_request()); !sent) return std::unexpected(sent.error());
  }
  std::unique_lock guard(m_lock);
  const bool ready = m_accounts_arrived.wait_for(
      guard, timeout, [this] { return m_managed_accounts.has_value() || m_closed_reason.has_value(); });
  if (!ready) return std::unexpected(TwsError{"timed out waiting for TWS"});
  return m_managed_accounts.value_or(std::vector<std::string>{});
}

TwsResult<std::int64_t> Connection::take_id() {
  std::int64_t id = m_next_id.load();
  do {
    if (id > last_id) {
      return std::unexpected(
          TwsError{"no order or request id left on this connection: TWS takes ids " + id_range_text()});
    }
  } while (!m_next_id.compare_exchange_weak(id, id + 1));
  return id;
}

std::shared_ptr<ReplyQueue> Connection::find_locked(Route::Kind kind, std::int64_t id) const {
  if (kind == Route::Kind::Request) {
    const auto found = m_requests.find(id);
    return found == m_requests.end() ? nullptr : found->second.queue;
  }
  const auto found = m_orders.find(id);
  return found == m_orders.end() ? nullptr : found->second;
}

void Connection::deliver_to_order_routes(std::int64_t order_id, const Reply& reply, bool also_open_orders) {
  std::vector<std::shared_ptr<ReplyQueue>> targets;
  {
    std::lock_guard guard(m_lock);
    targets = m_order_updates;
    if (auto order = find_locked(Route::Kind::Order, order_id)) targets.push_back(std::move(order));
    if (also_open_orders && m_open_orders) targets.push_back(m_open_orders);
  }
  for (const auto& queue : targets) queue->push(reply);
}

void Connection::route_notice(const ErrorNotice& notice) {
  if (notice.id < 0) {
    end_fetches_without_id(notice);
    return;
  }
  // Request ids and order ids share this field. Our request ids come from the order-id
  // sequence, so no order placed here has one, but an order placed by another client or in
  // TWS itself may: a request takes only the notices that refuse it, and a cancel in flight
  // takes every notice for its id.
  std::shared_ptr<ReplyQueue> request;
  {
    std::lock_guard guard(m_lock);
    const auto found = m_requests.find(notice.id);
    if (found != m_requests.end() && !find_locked(Route::Kind::Order, notice.id) &&
        std::ranges::find(found->second.refusals, notice.code) != found->second.refusals.end()) {
      request = found->second.queue;
    }
  }
  if (request) {
    request->push(notice);
  } else {
    deliver_to_order_routes(notice.id, notice, false);
  }
}

void Connection::end_fetches_without_id(const ErrorNotice& notice) {
  // Positions and open orders carry no request id, so TWS reports their errors with none.
  if (is_information(notice)) return;
  std::vector<std::shared_ptr<ReplyQueue>> fetches;
  {
    std::lock_guard guard(m_lock);
    for (const auto& queue : {m_positions, m_open_orders}) {
      if (queue) fetches.push_back(queue);
    }
  }
  for (const auto& queue : fetches) queue->finish(StreamEnd{StreamEnd::Why::Refused, notice_text(notice)});
}

void Connection::route(Reply reply) {
  const auto push_to = [this](Route::Kind kind, std::int64_t id, Reply item) {
    std::shared_ptr<ReplyQueue> queue;
    {
      std::lock_guard guard(m_lock);
      queue = kind == Route::Kind::Positions    ? m_positions
              : kind == Route::Kind::OpenOrders ? m_open_orders
                                                : find_locked(kind, id);
    }
    if (queue) queue->push(std::move(item));
  };
  std::visit(Overloaded{
                 [&](ErrorNotice& notice) { route_notice(notice); },
                 [&](ManagedAccounts& accounts) {
                   {
                     std::lock_guard guard(m_lock);
                     m_managed_accounts = std::move(accounts.accounts);
                   }
                   m_accounts_arrived.notify_all();
                 },
                 [&](NextValidId& next) {
                   // Never hand out an id twice, nor one TWS does not take: only move forward,
                   // within the range.
                   if (!is_valid_id(next.order_id)) return;
                   std::int64_t current = m_next_id.load();
                   while (next.order_id > current && !m_next_id.compare_exchange_weak(current, next.order_id)) {
                   }
                 },
                 [&](OrderStatus& status) { deliver_to_order_routes(status.order_id, status, true); },
                 [&](OpenOrder& order) { deliver_to_order_routes(order.order_id, order, true); },
                 [&](OpenOrderEnd& end) { push_to(Route::Kind::OpenOrders, 0, end); },
                 [&](Position& position) { push_to(Route::Kind::Positions, 0, position); },
                 [&](PositionEnd& end) { push_to(Route::Kind::Positions, 0, end); },
                 [&](AccountSummaryRow& row) { push_to(Route::Kind::Request, row.request_id, row); },
                 [&](AccountSummaryEnd& end) { push_to(Route::Kind::Request, end.request_id, end); },
                 [&](Pnl& pnl) { push_to(Route::Kind::Request, pnl.request_id, pnl); },
                 [&](SymbolSamples& samples) { push_to(Route::Kind::Request, samples.request_id, samples); },
                 [&](ContractDetails& details) { push_to(Route::Kind::Request, details.request_id, details); },
                 [&](ContractDetailsEnd& end) { push_to(Route::Kind::Request, end.request_id, end); },
                 [&](ExecutionData& execution) { deliver_to_order_routes(execution.order_id, execution, false); },
                 [&](CommissionReport& report) { deliver_to_order_routes(-1, report, false); },
             },
             reply);
}

void Connection::route_malformed(const MalformedMessage& message) {
  if (!message.request_id) return;
  // An order message or notice may be about an order placed elsewhere whose id equals one of
  // our requests': it can end a cancel of ours for that id, never a request.
  const bool about_order = message.message_id == message_id::error || message.message_id == message_id::order_status ||
                           message.message_id == message_id::open_order;
  std::shared_ptr<ReplyQueue> queue;
  {
    std::lock_guard guard(m_lock);
    queue = find_locked(about_order ? Route::Kind::Order : Route::Kind::Request, *message.request_id);
  }
  if (queue) {
    queue->finish(StreamEnd{StreamEnd::Why::Malformed,
                            "TWS sent a message " + std::to_string(message.message_id) + " that could not be read"});
  }
}

void Connection::read_until_closed(FrameBuffer buffered) {
  std::array<char, 64 * 1024> chunk{};
  for (;;) {
    for (;;) {
      auto frame = buffered.next();
      if (!frame) {
        close("TWS sent a frame of " + std::to_string(frame.error().size) + " bytes, over the 16 MiB limit");
        return;
      }
      if (!*frame) break;
      auto reply = decode_reply(m_server_version, **frame);
      if (!reply) {
        route_malformed(reply.error());
      } else if (*reply) {
        route(std::move(**reply));
      }
    }
    const auto got = m_socket.receive(chunk.data(), chunk.size());
    if (is_closed()) return;
    if (!got) {
      close(got.error().text);
      return;
    }
    if (*got == 0) {
      close(buffered.has_partial() ? "TWS closed the connection in the middle of a message"
                                   : "TWS closed the connection");
      return;
    }
    buffered.append(std::string_view(chunk.data(), *got));
  }
}

}  // namespace kestrune::tws
