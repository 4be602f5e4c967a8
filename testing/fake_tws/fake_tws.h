#pragma once
// A fake TWS on 127.0.0.1 for tests: the handshake at a chosen server version, canned
// account data, scripted errors, silence and disconnects, and a log of every frame received.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_tws/fake_data.h"
#include "fake_tws/fake_replies.h"

namespace kestrune::fake_tws {

struct FakeTwsOptions {
  int server_version = 176;
  FakeData data;
  std::uint16_t port = 0;  // 0: any free port
  // Accept connections but never answer, not even the handshake.
  bool silent_handshake = false;
  // START_API with one of these client ids gets error 326, then the socket closes.
  std::set<std::int64_t> busy_client_ids;
  // Requests (by message id) that get no answer at all.
  std::set<int> silent_requests;
  // Requests (by message id) answered only this many times; later ones get no answer.
  std::map<int, std::size_t> answer_limits;
  // Requests on which the fake closes the connection instead of answering.
  std::set<int> close_on_requests;
  // Requests answered with half a frame, then the close.
  std::set<int> close_mid_frame_on_requests;
  // Requests answered with a frame header announcing more than 16 MiB.
  std::set<int> oversize_on_requests;
  // Placed orders are answered as TWS answers them: the open order, then a "Submitted" status.
  // An order without a contract id goes to the contract of its symbol, type and currency
  // among the data's contracts, else its positions (a stock at SMART in USD to the US listing).
  bool acknowledge_orders = false;
};

class FakeTws {
 public:
  explicit FakeTws(FakeTwsOptions options);
  FakeTws(const FakeTws&) = delete;
  FakeTws& operator=(const FakeTws&) = delete;
  ~FakeTws();

  std::uint16_t port() const;
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

  // Every frame received on any connection, in order; the opening as {"API", "v…"}.
  std::vector<Fields> received() const;
  // Waits until `done` holds for the received frames, or `timeout` passes.
  bool wait_until(const std::function<bool(const std::vector<Fields>&)>& done, std::chrono::milliseconds timeout) const;
  // The received frames whose message id is `message_id`.
  std::vector<Fields> received_with_id(const std::string& message_id) const;

  // Sends raw bytes or one message to every open connection.
  void send_to_all(const Fields& fields);
  void send_bytes_to_all(const std::string& bytes);
  // Closes every open connection.
  void disconnect_all();
  // The orders placed so far by their PLACE_ORDER requests, by order id: each as TWS
  // acknowledges it, "Submitted" with nothing filled.
  std::vector<FakeOrder> placed_orders() const;
  // Reports the placed order `order_id` wholly filled at `average_price` to every open
  // connection, as TWS does: its one execution and commission report, then its open order
  // and its status, both "Filled". False, and
  // nothing sent, for an order id never placed. The positions it reports stay as the data
  // gives them, as a report taken before the fill shows them.
  bool fill_order(std::int64_t order_id, const std::string& average_price);
  // Reports `order` wholly filled in the same way, whether placed or not: an order entered
  // at TWS itself, say.
  void fill(FakeOrder order, const std::string& average_price);
  // Sends an update with `values` for every P&L subscription requested so far, as TWS pushes
  // them while the figures change.
  void push_pnl(const FakePnl& values);
  // From now on each positions request is answered with `positions` as they are when it
  // comes, but the answer waits until the test releases it, as a TWS slow to answer.
  void hold_position_replies(std::vector<FakePosition> positions);
  // Waits until an answer is held, or `timeout` passes.
  bool wait_for_held_position_reply(std::chrono::milliseconds timeout) const;
  // Sends the oldest held answer; false when none is held.
  bool release_position_reply();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace kestrune::fake_tws
