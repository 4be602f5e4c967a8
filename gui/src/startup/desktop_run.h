#pragma once
// Start-up and the life of the desktop program: the configuration, the shell's context,
// the shell with the command dispatcher, the main loop, and the end of the process when
// the window closes.
#include <chrono>

#include "config/credential_backend.h"
#include "shell/asset_table.h"

namespace kestrune::startup {

// The status of a start-up that cannot go on.
inline constexpr int fatal_status = 101;

struct DesktopSettings {
  // The longest wait for the shell's context to be built.
  std::chrono::milliseconds context_build_limit{10'000};
  // How long the order logger gets to finish once the window has closed.
  std::chrono::milliseconds order_log_shutdown_limit{2'000};
};

// Runs on the main thread and never returns: the process ends with status 0 when the
// window has closed, or with fatal_status and one line on standard error when the context
// or the shell cannot be built (no display, for one). `assets` is the front end the window
// shows; a login found in the configuration file moves to `credentials`.
[[noreturn]] void run(const shell::AssetTable& assets, config::CredentialBackend& credentials,
                      const DesktopSettings& settings = {});

}  // namespace kestrune::startup
