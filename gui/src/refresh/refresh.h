#pragma once
// A refresh on request: the broker's positions and orders read afresh and the trading
// day's order history asked for, then brought into the state and onto the page.
#include "app/app_handle.h"
#include "app/gui_state.h"
#include "runtime/runtime.h"

namespace kestrune::refresh {

// Runs the broker calls on the pool and awaits them; nothing happens without a broker.
// Never fails.
void refresh_and_push(app::AppHandle& app, app::GuiState& gui, runtime::Runtime& runtime);

}  // namespace kestrune::refresh
