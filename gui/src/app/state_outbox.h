#pragma once
// The account states on their way to the page. At most one of them waits: a newer state
// takes the waiting one's place, and goes behind whatever was sent since. The page keeps
// every order it has seen by key, so the newer state carries, ahead of its own orders, the
// last records of every order of the one it replaced that its own list lacks: the page ends
// with what it would have had from both. A "connection-status" or a change of account ends
// a run: no state takes the place of one sent before it, nor carries its orders.
//
// What waits is one state's JSON text and its orders, however fast states come.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

  // States and run ends are sent one at a time, so a state is never merged across a run end
  // that another thread sends at the same moment.
  std::mutex m_sending;
  // The waiting place of the current run; null until its first state.
  std::shared_ptr<Waiting> m_run;
};

}  // namespace kestrune::app
