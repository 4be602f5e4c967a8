#pragma once
// Where place_order's "[order]" lines go: its progress only while debugging, a broker's
// refusal always.
#include "log/line_sink.h"

namespace kestrune::trading {

struct OrderLineSinks {
  log::LineSink progress = log::debug_line_sink();
  log::LineSink failures = log::stderr_line_sink();
};

}  // namespace kestrune::trading
