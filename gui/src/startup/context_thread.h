#pragma once
// The shell's application context, built on a thread of its own with an 8 MiB stack while
// start-up waits for it.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

#include "shell/app_context.h"
#include "shell/asset_table.h"

namespace kestrune::startup {

inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;

// The context around `assets`. The error is the line start-up ends with: the thread could
// not be created, or the build failed on it or did not finish within `limit`.
std::expected<shell::AppContext, std::string> build_context_on_thread(const shell::AssetTable& assets,
                                                                      std::chrono::milliseconds limit);

}  // namespace kestrune::startup
