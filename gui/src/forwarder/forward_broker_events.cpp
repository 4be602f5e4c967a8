#include "forwarder/forward_broker_events.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/apply_report.h"
#include "app/native_events.h"
#include "app/short_locate_events.h"
#include "forwarder/state_delivery.h"
#include "log/stderr_line.h"
#include "order_log/queue_order_log.h"
#include "text/debug_text.h"
#include "text/utf8.h"

namespace kestrune::forwarder {
namespace {

// Characters (Unicode scalar values) of an event's debug text that a trace line shows.
constexpr std::size_t event_text_limit = 200;

std::string flag(bool value) { return value ? "true" : "false"; }

void queue_orders(app::GuiState& gui, const broker::event::Orders& orders) {
  gui.order_log_sender.with([&](const std::optional<app::OrderLogSender>& sender) {
    if (sender) order_log::queue_order_log(*sender, orders.account_id, orders.orders);
  });
}

// Short-locate news goes to the page as it is, before the state takes it in.
bool relayed_before_applying(const broker::BrokerEvent& event) {
  return std::holds_alternative<broker::event::ShortLocateUpdate>(event) ||
         std::holds_alternative<broker::event::ShortLocateDestinations>(event);
}

void relay_short_locates(app::AppHandle& app, const broker::BrokerEvent& event) {
  if (const auto* update = std::get_if<broker::event::ShortLocateUpdate>(&event)) {
    app::emit_short_locate_update(app, update->request);
  } else if (const auto* destinations = std::get_if<broker::event::ShortLocateDestinations>(&event)) {
    app::emit_short_locate_destinations(app, destinations->destinations);
  }
}

struct ApplyOutcome {
  bool stopped = false;
  bool state_held = false;
  bool applied = false;
  std::optional<std::string> account_before;
  std::optional<std::string> account_after;
};

// True when the event changed what the page shows. A stop seen under the state lock means
// a newer connection may own the state already, so the event is dropped there too.
bool apply(app::GuiState& gui, const std::stop_token& stop, const LineSink& trace, broker::BrokerEvent event) {
  // Built only for the trace, before the state takes the event.
  std::string event_text;
  if (trace) {
    const std::string whole = broker::event_debug_text(event);
    event_text = text::first_scalars(whole, event_text_limit);
  }

  const ApplyOutcome outcome = gui.state.with([&](std::optional<state::AppState>& state) {
    ApplyOutcome result;
    result.stopped = stop.stop_requested();
    if (!state || result.stopped) return result;
    result.state_held = true;
    result.account_before = state->current_account_id();
    result.applied = app::apply_report(gui, *state, std::move(event));
    result.account_after = state->current_account_id();
    return result;
  });
  if (outcome.stopped) return false;

  if (trace) {
    if (!outcome.state_held) {
      trace("[gui-ws] event=" + event_text + " \u2014 no state to apply to");
    } else {
      trace("[gui-ws] event=" + event_text + " applied=" + flag(outcome.applied) + " account_before=" +
            text::debug_text(outcome.account_before) + " account_after=" + text::debug_text(outcome.account_after));
    }
  }
  return outcome.applied;
}

// Sends the state as it is now, including what other tasks changed since the apply.
void publish(app::AppHandle& app, app::GuiState& gui, const LineSink& trace) {
  auto copy = gui.state.load();
  if (!copy) return;
  if (trace) {
    trace("[gui-ws] emitting state-update: account=" + text::debug_text(copy->current_account_id()) +
          " metrics=" + flag(copy->metrics.has_value()) + " positions=" + std::to_string(copy->positions.size()) +
          " orders=" + std::to_string(copy->orders.size()));
  }
  app::emit_state_update(app, std::move(*copy));
}

// True when the event changed what the page shows.
bool handle_event(app::AppHandle& app, app::GuiState& gui, const std::stop_token& stop, const LineSink& trace,
                  broker::BrokerEvent event) {
  if (const auto* orders = std::get_if<broker::event::Orders>(&event)) queue_orders(gui, *orders);
  relay_short_locates(app, event);
  return apply(gui, stop, trace, std::move(event));
}

// The broker's side closed the stream on its own, so the connection is dead. Only the
// current connection is marked down: a newer one must not be.
void report_lost_stream(app::AppHandle& app, app::GuiState& gui, const std::stop_token& stop, const LineSink& line) {
  if (stop.stop_requested()) return;
  const bool current = gui.stop_flag.with([&](const std::stop_source& source) { return source.get_token() == stop; });
  if (!current) return;
  if (line) line("[gui-ws] event stream ended");
  gui.connected.store(false);
  app::emit_connection_status(
      app, app::ConnectionStatusPayload{.connected = false, .account = std::nullopt, .status = "Disconnected"});
}

}  // namespace

const ForwarderLines& default_forwarder_lines() {
  static const ForwarderLines lines{
      .trace = log::debug_line_sink(),
      .stream_lost = log::stderr_line_sink(),
  };
  return lines;
}

void forward_broker_events(std::shared_ptr<app::AppHandle> app, broker::StreamStarter starter,
                           std::shared_ptr<app::GuiState> gui, std::stop_token stop, const app::AppSettings& settings,
                           const ForwarderLines& lines) {
  const auto event_wait = settings.event_wait;
  const auto state_interval = settings.state_interval;
  // A stream that cannot start leaves the connection as it is; no events will come.
  auto started = std::move(starter).start();
  if (!started) return;
  auto& [events, thread] = *started;
  // Nobody ever waits for the broker's thread; it runs on until its own end.
  if (thread.joinable()) thread.detach();

  // An event already received while the state before it was held back for its sake.
  std::optional<broker::BrokerEvent> taken_early;
  // The state holds changes of values shown as they stand that no state-update carried yet;
  // the next event publishes it whether or not it changes the state itself.
  bool state_held_back = false;
  const auto next_event = [&]() -> std::expected<broker::BrokerEvent, broker::RecvError> {
    if (!taken_early) return events.recv_for(event_wait);
    broker::BrokerEvent event = std::move(*taken_early);
    taken_early.reset();
    return event;
  };
  // While events keep coming faster than they are applied, a state still goes out this
  // often, so the page never stops moving.
  auto last_published = std::chrono::steady_clock::now();
  while (true) {
    auto received = next_event();
    if (received) {
      // A stopped connection's event is dropped unhandled.
      if (stop.stop_requested()) return;
      const bool may_give_way = state_may_give_way(*received);
      const bool applied = handle_event(*app, *gui, stop, lines.trace, std::move(*received));
      const bool due = std::chrono::steady_clock::now() - last_published >= state_interval;
      if (applied && may_give_way && !due) {
        // The state after the next event would take this one's place before the page saw
        // it, so it is not built: a market faster than this loop costs one state per run of
        // events. Only news the page gets before that state must follow this one.
        if (auto waiting = events.recv_for(std::chrono::nanoseconds::zero())) {
          const bool replaces = !relayed_before_applying(*waiting);
          taken_early = std::move(*waiting);
          if (replaces) {
            state_held_back = true;
            continue;
          }
        }
      }
      if (applied || state_held_back) {
        publish(*app, *gui, lines.trace);
        last_published = std::chrono::steady_clock::now();
      }
      state_held_back = false;
    } else if (received.error() == broker::RecvError::Closed) {
      report_lost_stream(*app, *gui, stop, lines.stream_lost);
      return;
    } else if (stop.stop_requested()) {
      return;
    }
  }
}

}  // namespace kestrune::forwarder
