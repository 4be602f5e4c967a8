#pragma once
// The account states on their way to the page. At most one of them waits: a newer state
// takes the waiting one's place, and goes behind whatever was sent since. The page keeps
// every order it has seen by key, so the newer state carries, ahead of its own orders, the
// last records of every order of the one it replaced that its own list lacks: the page ends
// with what it would have had from both. A "connection-status" or a change of account ends
// a run: no state takes the place of one sent before it, nor carries its orders.
//
// The page breaks ties of its table (equal times, IBKR orders that carry none) by the order
// in which it first saw each key. So that order is the same whether the page took every
// state or only those that took the others' places, each state lists its orders in the order
// the run first saw their keys: a page first sees keys in that order either way.
//
// What waits is one state's JSON text and its orders, however fast states come.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "state/app_state.h"

namespace kestrune::app {

class AppHandle;

class StateOutbox {
 public:
  // Sends "state-update" with `state`. From any thread.
  void send_state(AppHandle& app, state::AppState state);
  // Sends an event that ends the run of states, in order with them. From any thread.
  void send_run_end(AppHandle& app, std::string event, std::string payload_json);

 private:
  struct Waiting;
  // Hashes keys kept as strings and looked up as views, so no lookup copies a key.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using FirstSeen = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;

  // Lists `orders` in the order the run first saw their keys, numbering the new ones.
  void put_in_first_seen_order(std::vector<model::Order>& orders);

  // States and run ends are sent one at a time, so a state is never merged across a run end
  // that another thread sends at the same moment.
  std::mutex m_sending;
  // The waiting place of the current run; null until its first state.
  std::shared_ptr<Waiting> m_run;
  // The place of each page key in the order the current run first saw it; bounded by the
  // connection's orders, and emptied with each new run.
  FirstSeen m_first_seen;
};

}  // namespace kestrune::app
