#pragma once
// Work run on a thread of its own with a stack of a chosen size while the caller waits:
// std::thread cannot choose the stack, and the main thread's stack is whatever the
// system gave it.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace kestrune::startup {

enum class StackThreadFailure {
  NotCreated,  // the system refused the thread; the detail is its error text
  Failed,      // the work ended with an exception; the detail is its text
  TimedOut,    // the work was not done within the limit; the thread is left to finish
};

struct StackThreadError {
  StackThreadFailure failure;
  std::string detail;
};

struct StackThreadRequest {
  std::string name;  // the thread's name, at most 15 bytes
  std::size_t stack_size = 0;
  std::chrono::milliseconds limit{0};  // the longest wait for the work
};

// Runs `work` on a new thread as `request` says and waits for it. `work` must own what it
// touches: after a timeout it still runs, after this call has returned.
std::expected<void, StackThreadError> run_on_stack_thread(const StackThreadRequest& request,
                                                          std::move_only_function<void()> work);

}  // namespace kestrune::startup
