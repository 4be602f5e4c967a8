/*
 * Runs the shell's context build on a thread with an 8 MiB stack, and turns each way it can fail
 * into the line start-up ends with.
 */
#include "startup/context_thread.h"

#include <memory>

#include "startup/stack_thread.h"

namespace kestrune::startup {

std::expected<shell::AppContext, std::string> build_context_on_thread(const shell::AssetTable& assets,
                                                                      std::chrono::milliseconds limit) {
  // Shared with the thread, which may outlive this call when it times out.
  auto built = std::make_shared<std::expected<shell::AppContext, std::string>>(std::unexpected(std::string()));
  auto ran = run_on_stack_thread({.name = "app-context", .stack_size = context_thread_stack_size, .limit = limit},
                                 [built, &assets] { *built = shell::build_app_context(assets); });
  if (!ran) {
    // Only a thread that never started gets its own text; a timeout and an exception from the
    // build share the creation-failure line.
    if (ran.error().failure == StackThreadFailure::NotCreated) {
      return std::unexpected("unable to create thread with 8MiB stack: " + ran.error().detail);
    }
    return std::unexpected("The application context failed during its creation: " + ran.error().detail);
  }
  // The thread ran to its end, but the build itself returned an error.
  if (!*built) return std::unexpected("The application context failed during its creation: " + built->error());
  return std::move(*built);
}

}  // namespace kestrune::startup
