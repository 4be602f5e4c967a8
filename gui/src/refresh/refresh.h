#pragma once
// A refresh on request: the broker's positions and orders read afresh and the trading
// day's order history asked for, then brought into the state and onto the page.
#include "app/app_handle.h"
#include "app/gui_state.h"
#include "log/stderr_line.h"
#include "refresh/run_refresh.h"
#include "runtime/runtime.h"

namespace kestrune::refresh {

// Runs the broker calls on the pool and awaits them; nothing happens without a broker.
// Only the lists the broker fetches on request are applied (and their orders logged), for
// the state's current account; then one "state-update" whenever a state is held. Never
// fails: failures are written as "[refresh]" lines.
void refresh_and_push(app::AppHandle& app, app::GuiState& gui, runtime::Runtime& runtime,
                      LineSink lines = log::write_stderr_line);

}  // namespace kestrune::refresh
