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
  // Where the decoding's lines go ("[ws] ORDER REJECTED", a dropped unfinished message);
  // standard error, without a time stamp, by default.
  PushLineSink lines;
  // The time taken for a short locate whose creation time the server left out.
  std::function<std::chrono::system_clock::time_point()> now;
};

// Standard error and the system clock.
const DecodeHooks& default_decode_hooks();

}  // namespace kestrune::dxtrade::push
