#pragma once
// One call from the page, as the shell hands it over, and its one-shot reply.
#include <expected>
#include <functional>
#include <string>

namespace kestrune::app {

// The reply's JSON text, or the error text the page's call is refused with.
using CommandOutcome = std::expected<std::string, std::string>;

// Called exactly once per invocation, from any thread.
using ReplySink = std::move_only_function<void(CommandOutcome)>;

struct Invocation {
  std::string command;
  // The argument object as JSON text.
  std::string args_json;
  // The label of the window whose page made the call.
  std::string window_label;
  ReplySink reply;
};

}  // namespace kestrune::app
