#pragma once
// What a connection's handles, streams and reader thread share: the socket, the routes of
// replies, and how the connection ended. Streams and subscriptions hold this, never a client
// handle, so releasing the last handle closes the connection and ends them all.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <span>
#include <string>
#include <vector>

#include "tws/frame.h"
#include "tws/reply_queue.h"
#include "tws/request_refusals.h"
#include "tws/requests.h"
#include "tws/settings.h"
#include "tws/socket.h"

namespace kestrune::tws {

// Where a request's replies are routed.
struct Route {
  enum class Kind {
    Request,       // replies carrying this request id
    Order,         // order messages and errors for this order id
    Positions,     // position rows and their end
    OpenOrders,    // open orders, their statuses and the end of the list
    OrderUpdates,  // every order message, for as long as the subscription lives
  };
  Kind kind = Kind::Request;
  std::int64_t id = 0;
  // For a request: the notice codes that end it. Any other notice under its id goes where
  // order notices go.
  std::span<const int> refusals = request_refusals;
};

class Connection {
 public:
  Connection(Socket socket, int server_version, Settings settings, std::int64_t next_order_id,
             std::optional<std::vector<std::string>> managed_accounts);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int server_version() const { return m_server_version; }
  const Settings& settings() const { return m_settings; }

  TwsResult<void> send(const Fields& fields);

  // A queue for `route`'s replies; replaces an earlier one on the same route. An already
  // closed connection gives a queue that has ended.
  std::shared_ptr<ReplyQueue> open_route(Route route);
  void close_route(Route route, const std::shared_ptr<ReplyQueue>& queue);

  // Ends the connection: the socket is shut down and every route ends with `reason`.
  void close(const std::string& reason);
  bool is_closed() const;
  // Why the connection ended; nothing while it is open.
  std::optional<std::string> closed_reason() const;

  // Orders and requests take their ids from one sequence: TWS reports errors of both by one
  // id field, so no id may name both. Refused once the sequence has passed the last id TWS
  // takes.
  TwsResult<std::int64_t> take_id();

  // The account list, waiting up to `timeout` for it; empty when the connection ends first.
  TwsResult<std::vector<std::string>> managed_accounts(std::chrono::milliseconds timeout);

  // Requests without an id in their replies run one at a time, so each sees a whole set.
  std::binary_semaphore& positions_turn() { return m_positions_turn; }
  std::binary_semaphore& open_orders_turn() { return m_open_orders_turn; }

  // The reader thread's body: reads frames until the connection ends.
  void read_until_closed(FrameBuffer buffered);

 private:
  void route(Reply reply);
  void route_notice(const ErrorNotice& notice);
  void end_fetches_without_id(const ErrorNotice& notice);
  void route_malformed(const MalformedMessage& message);
  void deliver_to_order_routes(std::int64_t order_id, const Reply& reply, bool also_open_orders);
  std::shared_ptr<ReplyQueue> find_locked(Route::Kind kind, std::int64_t id) const;

  struct OpenRequest {
    std::shared_ptr<ReplyQueue> queue;
    std::span<const int> refusals;
  };

  Socket m_socket;
  const int m_server_version;
  const Settings m_settings;
  std::mutex m_write_lock;
  std::atomic<std::int64_t> m_next_id;
  std::binary_semaphore m_positions_turn{1};
  std::binary_semaphore m_open_orders_turn{1};

  mutable std::mutex m_lock;
  std::condition_variable m_accounts_arrived;
  std::optional<std::string> m_closed_reason;
  std::optional<std::vector<std::string>> m_managed_accounts;
  std::map<std::int64_t, OpenRequest> m_requests;
  std::map<std::int64_t, std::shared_ptr<ReplyQueue>> m_orders;
  std::shared_ptr<ReplyQueue> m_positions;
  std::shared_ptr<ReplyQueue> m_open_orders;
  std::vector<std::shared_ptr<ReplyQueue>> m_order_updates;
};

}  // namespace kestrune::tws
