/*
 * Runs a loopback TCP server that speaks TWS framing for tests. The constructor binds a port and
 * starts an accept thread; each connection gets a Peer and its own serving thread. That thread
 * checks the "API\0" prefix, logs the first frame as the opening and answers it with the hello,
 * then logs each later frame and passes it to answer. answer checks the options for silence,
 * answer limits, closes and faulty frames before building canned replies with fake_replies. Every
 * thread shares State under one mutex, which guards the received log, the peers, the placed orders
 * and the held position replies, and a condition variable is signalled on each logged frame or
 * held reply. The test thread reads the log, pushes fills, P&L and raw bytes to every peer, and
 * the destructor stops accepting, hangs up every peer and joins all threads.
 */
#include "fake_tws/fake_tws.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tws/fields.h"
#include "tws/frame.h"
#include "tws/socket.h"

namespace kestrune::fake_tws {

namespace {

// Owns one accepted socket and closes it on destruction, so it cannot be copied; it is shared
// between the serving thread, the peer list and the test thread's sends.
struct Peer {
  explicit Peer(int socket_fd) : fd(socket_fd) {}
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() { ::close(fd); }

  void send_bytes(const std::string& bytes) {
    // The serving thread and the test thread both write to the same peer, so the lock keeps one
    // message's bytes from interleaving with another's.
    std::lock_guard guard(write_lock);
    std::string_view rest = bytes;
    while (!rest.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE; on any
      // error or zero-byte send the rest of the bytes is dropped.
      const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  void send(const Fields& fields) { send_bytes(tws::encode_message(fields)); }
  // shutdown, not close, so a blocked recv in the serving thread returns 0 and the thread exits
  // while the fd stays valid until the Peer is destroyed.
  void hang_up() { ::shutdown(fd, SHUT_RDWR); }

  const int fd;
  std::mutex write_lock;
};

// A missing field or one that does not parse as an integer counts as 0, so a malformed request
// falls through to the default branch and gets no answer.
std::int64_t field_integer(const Fields& fields, std::size_t at) {
  if (at >= fields.size()) return 0;
  return tws::parse_integer(fields[at]).value_or(0);
}

// Bytes are cast to unsigned char before toupper, so negative chars stay defined; an empty prefix
// matches any text.
bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

}  // namespace

struct FakeTws::State {
  explicit State(FakeTwsOptions given) : options(std::move(given)) {}

  const FakeTwsOptions options;
  tws::Socket listener;
  std::uint16_t port = 0;
  std::atomic<bool> stopping = false;
  std::thread acceptor;

  mutable std::mutex lock;
  mutable std::condition_variable changed;
  // Every logged frame from every connection, in arrival order, guarded by lock.
  std::vector<Fields> received;
  // Peers are only added, never removed, so disconnected connections stay in the list until the
  // fake is destroyed.
  std::vector<std::shared_ptr<Peer>> peers;
  std::vector<std::thread> serving;
  // Keyed by order id, so a second PLACE_ORDER with the same id replaces the first.
  std::map<std::int64_t, FakeOrder> placed_orders;
  // Set while positions answers are held: the positions they give.
  std::optional<std::vector<FakePosition>> held_positions;
  // Peers live as long as the fake.
  std::deque<std::pair<Peer*, std::string>> held_position_replies;

  void log(Fields fields) {
    {
      std::lock_guard guard(lock);
      // The lock is released before notifying, so woken waiters can take it at once.
      received.push_back(std::move(fields));
    }
    changed.notify_all();
  }

  int listen_fd() const { return listener.fd(); }

  // Whether the requests with message id `id` received so far, the one at hand included, are
  // past their answer limit.
  bool past_answer_limit(int id) const {
    const auto limit = options.answer_limits.find(id);
    if (limit == options.answer_limits.end()) return false;
    const std::string wanted = std::to_string(id);
    std::lock_guard guard(lock);
    // The request at hand is already logged before answer runs, so with a limit of 2 the third
    // request of that id counts 3 > 2 and goes unanswered; requests from every connection are
    // counted.
    const auto count = std::ranges::count_if(received, [&](const Fields& f) { return !f.empty() && f[0] == wanted; });
    return static_cast<std::size_t>(count) > limit->second;
  }

  void accept_loop() {
    for (;;) {
      const int fd = ::accept4(listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // accept fails once the destructor shuts the listener down; any other failure is retried.
        if (stopping) return;
        continue;
      }
      // Replies go out as several small writes; none should wait for an ACK.
      const int no_delay = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
      auto peer = std::make_shared<Peer>(fd);
      std::lock_guard guard(lock);
      // Checked under the lock the destructor takes to hang up peers, so a connection accepted
      // while stopping is dropped and its socket closes with the last shared_ptr.
      if (stopping) return;
      peers.push_back(peer);
      serving.emplace_back([this, peer] { serve(*peer); });
    }
  }

  void serve(Peer& peer) {
    tws::FrameBuffer buffer;
    std::string opening;
    bool opened = false;
    std::array<char, 4096> chunk{};
    for (;;) {
      // A return of 0 or less, from the peer closing or from hang_up, ends this connection's
      // thread.
      const ssize_t got = ::recv(peer.fd, chunk.data(), chunk.size(), 0);
      if (got <= 0) return;
      std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
      if (!opened) {
        // The opening starts with "API\0" before its first frame.
        const std::size_t wanted = 4 - std::min<std::size_t>(opening.size(), 4);
        opening.append(bytes.substr(0, wanted));
        bytes.remove_prefix(std::min(wanted, bytes.size()));
        if (opening.size() < 4) continue;
        // A connection whose first four bytes are not the prefix is dropped without an answer.
        if (opening != std::string_view("API\0", 4)) return;
      }
      buffer.append(bytes);
      for (;;) {
        // Drains every complete frame in the buffer before reading more bytes.
        auto frame = buffer.next();
        if (!frame || !*frame) break;
        if (!opened) {
          opened = true;
          // The first frame after the prefix is the opening; it is logged as "API" followed by its
          // payload and answered only with the hello.
          log({"API", **frame});
          if (!options.silent_handshake) peer.send(server_hello(options.server_version));
          continue;
        }
        const auto views = tws::split_fields(**frame);
        Fields fields(views.begin(), views.end());
        log(fields);
        if (!answer(peer, fields)) return;
      }
    }
  }

  // Answers one request; false when the fake closes the connection.
  bool answer(Peer& peer, const Fields& request) {
    const int id = static_cast<int>(field_integer(request, 0));
    const int version = options.server_version;
    const auto& data = options.data;
    // Silence and answer limits come before the fault options, so a request matching both is
    // ignored rather than closed on.
    if (options.silent_handshake || options.silent_requests.contains(id) || past_answer_limit(id)) return true;
    if (options.close_on_requests.contains(id)) {
      peer.hang_up();
      return false;
    }
    if (options.close_mid_frame_on_requests.contains(id)) {
      // Half of an encoded managed-accounts message is sent, so the client sees the connection
      // close partway through a frame.
      const std::string frame = tws::encode_message(managed_accounts(data.accounts));
      peer.send_bytes(frame.substr(0, frame.size() / 2));
      peer.hang_up();
      return false;
    }
    if (options.oversize_on_requests.contains(id)) {
      // The connection stays open after this header, leaving the client to reject the frame on its
      // own.
      peer.send_bytes(std::string("\x01\x00\x00\x01", 4) + "17");
      return true;
    }
    switch (id) {
      case 71:  // start API
        // Field 2 of START_API is the client id; a busy one gets error 326 and the connection is
        // closed, ending this thread.
        if (options.busy_client_ids.contains(field_integer(request, 2))) {
          peer.send(
              error_message(version, -1, 326,
                            "Unable to connect as the client id is already in use. Retry with a unique client id."));
          peer.hang_up();
          return false;
        }
        peer.send(managed_accounts(data.accounts));
        peer.send(next_valid_id(data.next_order_id));
        peer.send(error_message(version, -1, 2104, "Market data farm connection is OK:usfarm"));
        return true;
      case 17:
        peer.send(managed_accounts(data.accounts));
        return true;
      case 61: {
        // The lock is held while the reply is built, so the held positions and the queue change
        // together with respect to hold_position_replies and release_position_reply.
        std::unique_lock guard(lock);
        std::string reply;
        for (const auto& row : held_positions ? *held_positions : data.positions)
          reply += tws::encode_message(position(row));
        reply += tws::encode_message(position_end());
        if (held_positions) {
          // The Peer pointer is stored raw; waiters in wait_for_held_position_reply are woken once
          // it is queued.
          held_position_replies.emplace_back(&peer, std::move(reply));
          guard.unlock();
          changed.notify_all();
          return true;
        }
        guard.unlock();
        peer.send_bytes(reply);
        return true;
      }
      case 62: {
        const auto request_id = field_integer(request, 2);
        for (const auto& row : data.account_summary) peer.send(account_summary(request_id, row));
        peer.send(account_summary_end(request_id));
        return true;
      }
      case 5:
      case 16:  // open orders of this client or of all clients
        for (const auto& order : data.open_orders) {
          peer.send(open_order(version, order));
          peer.send(order_status(version, order));
        }
        peer.send(open_order_end());
        return true;
      case 7: {  // the executions of the data's orders that filled
        const auto request_id = field_integer(request, 2);
        for (const auto& order : data.open_orders) {
          // Orders with an empty or "0" filled quantity have no execution, so only filled ones get
          // an execution and a commission report.
          if (order.filled.empty() || order.filled == "0") continue;
          const FakeExecution execution = execution_of_filled(order);
          peer.send(execution_data(version, request_id, order, execution));
          peer.send(commission_report(execution.execution_id));
        }
        peer.send(execution_data_end(request_id));
        return true;
      }
      case 92:
        peer.send(pnl(version, field_integer(request, 1), data.pnl));
        return true;
      case 81: {
        std::vector<FakeSymbolSample> matches;
        // The pattern is field 2; a missing pattern is empty and matches every sample.
        const std::string pattern = request.size() > 2 ? request[2] : "";
        for (const auto& sample : data.symbol_samples) {
          if (starts_with_ignoring_case(sample.symbol, pattern)) matches.push_back(sample);
        }
        peer.send(symbol_samples(version, field_integer(request, 1), matches));
        return true;
      }
      case 9:
        answer_contract_details(peer, request);
        return true;
      case 3: {
        FakeOrder order = placed_order(request);
        {
          std::lock_guard guard(lock);
          // Stored before any acknowledgement, so placed_orders and fill_order can find the order
          // even when acknowledge_orders is off.
          placed_orders[order.order_id] = order;
        }
        if (options.acknowledge_orders) {
          peer.send(open_order(version, order));
          peer.send(order_status(version, order));
        }
        return true;
      }
      case 4:
        // Field 2 of the cancel request is the order id.
        answer_cancel(peer, field_integer(request, 2));
        return true;
      default:
        return true;  // cancels and anything else: no answer
    }
  }

  // The order a PLACE_ORDER request asks for, "Submitted" with nothing filled.
  FakeOrder placed_order(const Fields& request) const {
    // Below 145 a version field follows the order id and moves every later field by one.
    const std::size_t shift = options.server_version < 145 ? 1 : 0;
    // Indices passed here are counted as at version 145 and later; e.g. the symbol is request[3]
    // at version 176 and request[4] at version 140, and a missing field becomes "".
    const auto field = [&](std::size_t at) { return at + shift < request.size() ? request[at + shift] : ""; };
    FakeOrder order;
    order.order_id = field_integer(request, 1 + shift);
    order.con_id = field_integer(request, 2 + shift);
    order.symbol = field(3);
    order.sec_type = field(4);
    order.exchange = field(9);
    order.currency = field(11);
    order.action = field(16);
    order.quantity = field(17);
    order.order_type = field(18);
    order.limit_price = field(19);
    order.aux_price = field(20);
    order.tif = field(21);
    order.account = field(23);
    // Only an order sent with contract id 0 is resolved from the data.
    if (order.con_id == 0) order.con_id = routed_con_id(order);
    order.status = "Submitted";
    order.remaining = order.quantity;
    order.placed_at = std::chrono::steady_clock::now();
    return order;
  }

  // The contract an order without a contract id goes to, as TWS resolves it: a stock at SMART
  // in USD is the symbol's US listing, whatever other listing the account holds; 0 when the
  // data has none.
  std::int64_t routed_con_id(const FakeOrder& order) const {
    const auto listed = [&](const auto& contract) {
      return contract.symbol == order.symbol && contract.sec_type == order.sec_type &&
             contract.currency == order.currency;
    };
    // Contracts are searched before positions and the first match on symbol, type and currency
    // wins; the exchange is not compared.
    for (const auto& contract : options.data.contracts)
      if (listed(contract)) return contract.con_id;
    for (const auto& position : options.data.positions)
      if (listed(position)) return position.con_id;
    return 0;
  }

  void answer_contract_details(Peer& peer, const Fields& request) {
    const auto request_id = field_integer(request, 2);
    // Field 4 of the request is the symbol; every contract with that symbol is sent, each as its
    // own message.
    const std::string symbol = request.size() > 4 ? request[4] : "";
    bool found = false;
    for (const auto& contract : options.data.contracts) {
      if (contract.symbol != symbol) continue;
      found = true;
      peer.send(contract_data(options.server_version, request_id, contract));
    }
    if (found) {
      peer.send(contract_data_end(request_id));
    } else {
      // With no match the end message is not sent; the error carries the request id instead.
      peer.send(error_message(options.server_version, request_id, 200,
                              "No security definition has been found for the request"));
    }
  }

  void answer_cancel(Peer& peer, std::int64_t order_id) {
    const auto open = std::find_if(options.data.open_orders.begin(), options.data.open_orders.end(),
                                   [&](const FakeOrder& order) { return order.order_id == order_id; });
    bool placed = false;
    {
      std::lock_guard guard(lock);
      placed = placed_orders.contains(order_id);
    }
    // An id found neither among the data's open orders nor among placed orders gets error 10147
    // and no status.
    if (open == options.data.open_orders.end() && !placed) {
      peer.send(error_message(options.server_version, order_id, 10147,
                              "OrderId " + std::to_string(order_id) + " that needs to be cancelled is not found."));
      return;
    }
    // A placed-only order is reported from an empty FakeOrder with just its id and status set; the
    // stored order is left unchanged.
    FakeOrder cancelled = open != options.data.open_orders.end() ? *open : FakeOrder{};
    cancelled.order_id = order_id;
    cancelled.status = "Cancelled";
    peer.send(order_status(options.server_version, cancelled));
    peer.send(error_message(options.server_version, order_id, 202, "Order Canceled - reason:"));
  }
};

FakeTws::FakeTws(FakeTwsOptions options) : m_state(std::make_shared<State>(std::move(options))) {
  State& state = *m_state;
  // The listener is wrapped first so the socket is closed if a throw below ends the constructor.
  state.listener = tws::Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (state.listen_fd() < 0) throw std::runtime_error("fake TWS: socket failed");
  const int yes = 1;
  ::setsockopt(state.listen_fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A port of 0 lets the kernel choose, and getsockname below reads the chosen port back.
  address.sin_port = htons(state.options.port);
  if (::bind(state.listen_fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state.listen_fd(), 16) != 0) {
    throw std::runtime_error("fake TWS: cannot listen on port " + std::to_string(state.options.port));
  }
  socklen_t size = sizeof address;
  ::getsockname(state.listen_fd(), reinterpret_cast<sockaddr*>(&address), &size);
  state.port = ntohs(address.sin_port);
  // Captures the State by reference; m_state keeps it alive until the destructor has joined this
  // thread.
  state.acceptor = std::thread([&state] { state.accept_loop(); });
}

FakeTws::~FakeTws() {
  State& state = *m_state;
  // Set before the listener is shut down, so the failing accept sees it and returns instead of
  // retrying.
  state.stopping = true;
  // Wakes the acceptor from accept().
  state.listener.shut_down();
  state.acceptor.join();
  std::vector<std::thread> serving;
  {
    std::lock_guard guard(state.lock);
    // Hanging up every peer makes each serving thread's recv return, so the joins below finish;
    // the thread list is moved out so they are joined without holding the lock.
    for (const auto& peer : state.peers) peer->hang_up();
    serving = std::move(state.serving);
  }
  for (auto& thread : serving) thread.join();
}

std::uint16_t FakeTws::port() const { return m_state->port; }

std::vector<Fields> FakeTws::received() const {
  std::lock_guard guard(m_state->lock);
  return m_state->received;
}

bool FakeTws::wait_until(const std::function<bool(const std::vector<Fields>&)>& done,
                         std::chrono::milliseconds timeout) const {
  std::unique_lock guard(m_state->lock);
  return m_state->changed.wait_for(guard, timeout, [&] { return done(m_state->received); });
}

std::vector<Fields> FakeTws::received_with_id(const std::string& message_id) const {
  std::vector<Fields> matching;
  // Copies the whole log under the lock, then filters the copy without it.
  for (auto& fields : received()) {
    if (!fields.empty() && fields[0] == message_id) matching.push_back(std::move(fields));
  }
  return matching;
}

void FakeTws::send_to_all(const Fields& fields) { send_bytes_to_all(tws::encode_message(fields)); }

void FakeTws::send_bytes_to_all(const std::string& bytes) {
  std::vector<std::shared_ptr<Peer>> peers;
  {
    std::lock_guard guard(m_state->lock);
    // The peer list is copied so the sends, which may block, run without holding the fake's lock.
    peers = m_state->peers;
  }
  for (const auto& peer : peers) peer->send_bytes(bytes);
}

void FakeTws::disconnect_all() {
  std::lock_guard guard(m_state->lock);
  // The peers stay in the list, so later sends to them fail quietly until the fake is destroyed.
  for (const auto& peer : m_state->peers) peer->hang_up();
}

std::vector<FakeOrder> FakeTws::placed_orders() const {
  std::vector<FakeOrder> orders;
  std::lock_guard guard(m_state->lock);
  for (const auto& [order_id, order] : m_state->placed_orders) orders.push_back(order);
  return orders;
}

bool FakeTws::fill_order(std::int64_t order_id, const std::string& average_price) {
  FakeOrder placed_order;
  {
    std::lock_guard guard(m_state->lock);
    const auto placed = m_state->placed_orders.find(order_id);
    if (placed == m_state->placed_orders.end()) return false;
    // The order is copied out so the fill messages go out without holding the lock; the stored
    // order keeps its "Submitted" status.
    placed_order = placed->second;
  }
  fill(std::move(placed_order), average_price);
  return true;
}

void FakeTws::fill(FakeOrder filled, const std::string& average_price) {
  filled.status = "Filled";
  filled.filled = filled.quantity;
  filled.remaining = "0";
  filled.average_fill_price = average_price;
  const FakeExecution execution = execution_of_filled(filled);
  // The execution goes out with request id -1 to every connection, followed by its commission
  // report, then the open order and status.
  send_to_all(execution_data(m_state->options.server_version, -1, filled, execution));
  send_to_all(commission_report(execution.execution_id));
  send_to_all(open_order(m_state->options.server_version, filled));
  send_to_all(order_status(m_state->options.server_version, filled));
}

void FakeTws::push_pnl(const FakePnl& values) {
  // One update per P&L request ever logged, each tagged with that request's id from field 1 and
  // sent to every connection, not only the one that asked.
  for (const auto& request : received_with_id("92")) {
    send_to_all(pnl(m_state->options.server_version, field_integer(request, 1), values));
  }
}

void FakeTws::hold_position_replies(std::vector<FakePosition> positions) {
  std::lock_guard guard(m_state->lock);
  // Takes effect for position requests answered after this call; replies already sent are
  // unaffected.
  m_state->held_positions = std::move(positions);
}

bool FakeTws::wait_for_held_position_reply(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(m_state->lock);
  return m_state->changed.wait_for(guard, timeout, [&] { return !m_state->held_position_replies.empty(); });
}

bool FakeTws::release_position_reply() {
  std::pair<Peer*, std::string> held;
  {
    std::lock_guard guard(m_state->lock);
    if (m_state->held_position_replies.empty()) return false;
    held = std::move(m_state->held_position_replies.front());
    m_state->held_position_replies.pop_front();
  }
  // Sent outside the lock; the queue is first-in first-out, so replies go out in the order their
  // requests arrived.
  held.first->send_bytes(held.second);
  return true;
}

}  // namespace kestrune::fake_tws
