#pragma once
// What every command task gets besides its arguments. Tasks hold their own references, so
// the shell handle and the GuiState live as long as any command still runs; the runtime
// outlives its tasks by construction.
#include <memory>

#include "app/app_handle.h"
#include "app/gui_state.h"
#include "runtime/runtime.h"

namespace kestrune::app {

struct CommandContext {
  std::shared_ptr<AppHandle> app;
  std::shared_ptr<GuiState> gui;
  runtime::Runtime& runtime;
};

}  // namespace kestrune::app
