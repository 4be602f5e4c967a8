#include "startup/desktop_run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "app/setup_app.h"
#include "commands/command_dispatcher.h"
#include "config/config_location.h"
#include "connection/product_connectors.h"
#include "log/stderr_line.h"
#include "order_log/order_log_shutdown.h"
#include "runtime/runtime.h"
#include "shell/gtk_shell.h"
#include "startup/context_thread.h"
#include "startup/shell_adapter.h"
#include "startup/startup_config.h"
#include "startup/trusted_certificates.h"

namespace kestrune::startup {
namespace {

// What the commands run on and reach, set up by the shell's setup hook. It lives in run's
// frame, which never unwinds: the process ends while command tasks may still use it.
struct Application {
  runtime::Runtime runtime;
  std::shared_ptr<app::GuiState> gui;
  std::optional<commands::CommandDispatcher> dispatcher;
};

// Ends the process without running destructors, which would race the threads still
// working (command tasks, a broker's readers).
[[noreturn]] void end_process(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  ::_exit(status);
}

[[noreturn]] void fail(std::string_view line) {
  log::write_stderr_line(line);
  end_process(fatal_status);
}

std::optional<config::Config> startup_config(config::CredentialBackend& credentials) {
  auto path = config::config_path();
  if (!path) return std::nullopt;
  return load_startup_config(*path, credentials);
}

}  // namespace

void run(const shell::AssetTable& assets, config::CredentialBackend& credentials, const DesktopSettings& settings) {
  std::optional<config::Config> config = startup_config(credentials);

  auto context = build_context_on_thread(assets, settings.context_build_limit);
  if (!context) fail(context.error());

  Application application;
  auto setup = [&application, &credentials, config = std::move(config),
                dxtrade_settings = dxtrade_settings_from_environment()](shell::Shell& shell) mutable {
    auto app = std::make_shared<ShellAppHandle>(shell);
    application.gui = app::setup_app(*app, std::move(config));
    application.dispatcher.emplace(
        app::CommandContext{app,
                            application.gui,
                            application.runtime,
                            credentials,
                            connection::product_connectors(credentials, std::move(dxtrade_settings)),
                            {}});
  };
  // The shell runs the setup hook before it loads the page, so the dispatcher is there for
  // the first call; a call without it would be answered by its dropped Reply.
  auto handler = [&application](std::string command, std::string args_json, shell::Reply reply) {
    if (application.dispatcher) {
      application.dispatcher->dispatch(
          invocation_from_page(std::move(command), std::move(args_json), std::move(reply)));
    }
  };
  auto shell = shell::create_gtk_shell(std::move(*context), handler, setup);
  if (!shell) fail("Running the desktop application failed: " + shell.error());

  (*shell)->run();

  // The window has closed: the one step before the process ends.
  if (application.gui) order_log::shut_down_order_log(*application.gui, settings.order_log_shutdown_limit);
  end_process(0);
}

}  // namespace kestrune::startup
