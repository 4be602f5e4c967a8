#include "log/line_sink.h"

#include "log/debug_switch.h"
#include "log/stderr_line.h"

namespace kestrune::log {

const LineSink& stderr_line_sink() {
  static const LineSink sink(&write_stderr_line);
  return sink;
}

const LineSink& debug_line_sink() {
  static const LineSink sink = debug_enabled() ? stderr_line_sink() : LineSink();
  return sink;
}

void write_line(const LineSink& sink, std::string_view line) {
  if (sink) sink(line);
}

}  // namespace kestrune::log
