#pragma once
// The pump that carries one connection's broker events into the application: orders to
// the order log, short-locate news to the page, every event into the account state, and a
// "state-update" after each change.
#include <memory>
#include <stop_token>

#include "app/app_handle.h"
#include "app/app_settings.h"
#include "app/gui_state.h"
#include "broker/stream_starter.h"
#include "log/line_sink.h"

namespace kestrune::forwarder {

using log::LineSink;

struct ForwarderLines {
  // The trace of each event and each "state-update".
  LineSink trace;
  // The end of a stream that the broker's side closed while the connection was wanted.
  LineSink stream_lost;
};

// Traces to standard error while the debug switch is on; the lost stream always.
const ForwarderLines& default_forwarder_lines();

// Runs on a blocking-pool thread until the stream closes or `stop` (this connection's
// stop flag) is seen set, which happens at the next event or within `settings.event_wait`.
// `settings` is read at the start; `lines` is used throughout and must outlive the call.
void forward_broker_events(std::shared_ptr<app::AppHandle> app, broker::StreamStarter starter,
                           std::shared_ptr<app::GuiState> gui, std::stop_token stop, const app::AppSettings& settings,
                           const ForwarderLines& lines = default_forwarder_lines());

}  // namespace kestrune::forwarder
