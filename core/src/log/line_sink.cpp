#include "log/line_sink.h"

#include "log/debug_switch.h"
#include "log/stderr_line.h"

namespace kestrune::log {

const LineSink& debug_line_sink() {
  static const LineSink sink = debug_enabled() ? LineSink(&write_stderr_line) : LineSink();
  return sink;
}

}  // namespace kestrune::log
