#pragma once
// What every command task gets besides its arguments. Tasks hold their own references, so
// the shell handle and the GuiState live as long as any command still runs; the runtime
// and the credential store outlive every task by construction.
#include <memory>

#include "app/app_handle.h"
#include "app/app_settings.h"
#include "app/broker_connectors.h"
#include "app/gui_state.h"
#include "config/credential_backend.h"
#include "log/line_sink.h"
#include "runtime/runtime.h"

namespace kestrune::app {

struct CommandContext {
  std::shared_ptr<AppHandle> app;
  std::shared_ptr<GuiState> gui;
  runtime::Runtime& runtime;
  config::CredentialBackend& credentials;
  BrokerConnectors connectors;
  AppSettings settings;
  // The commands' debug-only lines.
  log::LineSink debug_lines = log::debug_line_sink();
};

}  // namespace kestrune::app
