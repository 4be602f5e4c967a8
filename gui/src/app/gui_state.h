#pragma once
// The application's mutable state between commands: seven parts, each behind its own lock so
// that a command waiting for one part never stops a command that needs another, and the
// order loggers' relay, which locks itself.
//
// Lock rules: a part is locked only to read, copy, swap or update it, and never while a
// broker call runs or a job is awaited. Two parts are held together in one place only: the
// refresh holds `state` while it queues orders through `order_log_sender`, and whatever
// changes `state` or reads it to size a close holds it while it takes `close_watch`, so the
// two always tell the same story; nothing takes `state` while holding either of them.
// `connection_turn` is no part: it is held across the broker calls of the connection
// commands, and parts are locked inside it, never the other way round.
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "app/order_log_relay.h"
#include "app/order_log_sender.h"
#include "broker/broker.h"
#include "closing/close_watch.h"
#include "config/config.h"
#include "runtime/locked.h"
#include "state/app_state.h"

namespace kestrune::app {

struct GuiState {
  // `loaded` holds no login: start-up has moved it to the credential store.
  explicit GuiState(std::optional<config::Config> loaded) : config(std::move(loaded)) {}

  // What the last connect or disconnect did.
  runtime::Locked<bool> connected{false};
  // The stop flag of the current connection. Each connection gets a fresh source, so a
  // stop meant for an old event forwarder never reaches the new one.
  runtime::Locked<std::stop_source> stop_flag;
  // The last account state; a disconnect leaves it in place.
  runtime::Locked<std::optional<state::AppState>> state;
  runtime::Locked<std::optional<config::Config>> config;
  // Null while no broker is connected.
  runtime::Locked<std::shared_ptr<broker::Broker>> broker;
  runtime::Locked<std::optional<OrderLogSender>> order_log_sender;
  // The order loggers of all connections so far: which still run, and what one left
  // unwritten for the next. Shared with their threads, which may outlive the connection
  // that started them.
  const std::shared_ptr<OrderLogRelay> order_log_relay = std::make_shared<OrderLogRelay>();
  // What works against each position of the current connection, fed by the same reports as
  // `state`; a connect starts it afresh and a disconnect empties it.
  runtime::Locked<closing::CloseWatch> close_watch;

  // Held by connect, disconnect and the account switch for their whole run, so they run one
  // after another: two connects in flight would otherwise both end the same earlier
  // connection, and the one stored first would be overwritten while still running. Only
  // those command tasks take it; the event forwarder and the window's close never do.
  std::mutex connection_turn;
};

}  // namespace kestrune::app
