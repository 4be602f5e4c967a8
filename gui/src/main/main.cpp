// kestrune-gui: reads the command line, then hands over to start-up, which ends the
// process when the window closes.
#include <csignal>
#include <iostream>

#include "config/secret_service_backend.h"
#include "frontend/asset_table.h"
#include "log/stderr_line.h"
#include "startup/command_line.h"
#include "startup/desktop_run.h"

int main(int argc, char** argv) {
  using namespace kestrune;
  // A reader that went away (a closed pipe on standard output or error) must not end the
  // program; the failed write is ignored instead.
  std::signal(SIGPIPE, SIG_IGN);

  const startup::CommandLine command_line = startup::read_command_line(argc, argv, std::cout, std::cerr);
  if (command_line.exit_status) return *command_line.exit_status;
  if (command_line.debug) {
    // Still the only thread, and nothing has read the switch yet.
    if (auto switched = startup::switch_debug_logging_on(); !switched) {
      log::write_stderr_line(switched.error());
      return startup::fatal_status;
    }
  }
  startup::run(frontend::asset_table(), config::secret_service_backend());
}
