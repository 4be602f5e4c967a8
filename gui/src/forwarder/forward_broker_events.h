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

namespace kestrune::forwarder {

// Runs on a blocking-pool thread until the stream closes or `stop` (this connection's
// stop flag) is seen set.
void forward_broker_events(std::shared_ptr<app::AppHandle> app, broker::StreamStarter starter,
                           std::shared_ptr<app::GuiState> gui, std::stop_token stop, const app::AppSettings& settings);

}  // namespace kestrune::forwarder
