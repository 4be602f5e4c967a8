#pragma once
// What push decoding reaches outside itself for, so that tests can stand in for it.
#include <chrono>
#include <functional>
#include <string_view>

#include "log/line_sink.h"

namespace kestrune::dxtrade::push {

// Receives each diagnostic line of the decoding, without its line break.
using PushLineSink = log::LineSink;

struct DecodeHooks {
  // Where the "[ws] ORDER REJECTED" lines go; standard error, without a time stamp, by default.
  PushLineSink lines;
  // Where the "[ws/diag] UNFINISHED_MESSAGE_DROPPED" lines go; time-stamped on standard error,
  // as every "[ws/diag]" line, by default.
  PushLineSink diagnostics;
  // The time taken for a short locate whose creation time the server left out.
  std::function<std::chrono::system_clock::time_point()> now;
};

// Standard error and the system clock.
const DecodeHooks& default_decode_hooks();

}  // namespace kestrune::dxtrade::push
