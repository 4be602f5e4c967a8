/*
 * Builds the default hooks once, on first call: plain lines and debug lines go to standard error,
 * and the time comes from the system clock.
 */
#include "dxtrade/push/decode_hooks.h"

#include "log/stderr_line.h"

namespace kestrune::dxtrade::push {

const DecodeHooks& default_decode_hooks() {
  static const DecodeHooks hooks{
      .lines = [](std::string_view line) { log::write_stderr_line(line); },
      .diagnostics = [](std::string_view line) { log::write_debug_line(line); },
      .now = [] { return std::chrono::system_clock::now(); },
  };
  return hooks;
}

}  // namespace kestrune::dxtrade::push
