#pragma once
// The way to a blocking job's result. Joining waits at most the runtime's join limit; a job
// that is still running then goes on alone and its result is dropped.
#include <chrono>
#include <expected>
#include <future>
#include <utility>
#include <variant>

#include "runtime/join_error.h"

namespace kestrune::runtime {

template <class R>
class JoinHandle {
 public:
  // What the job's thread hands over: its value, or the JoinError made there from what it
  // threw, so that no exception object is shared between threads.
  using Outcome = std::expected<R, JoinError>;

  JoinHandle(std::future<Outcome> outcome, std::chrono::milliseconds limit)
      : m_outcome(std::move(outcome)), m_limit(limit) {}
  // A job that never started.
  explicit JoinHandle(JoinError error) : m_outcome(std::move(error)) {}

  // The job's value, or why there is none.
  Outcome join() && {
    if (auto* error = std::get_if<JoinError>(&m_outcome)) return std::unexpected(std::move(*error));
    auto& outcome = std::get<std::future<Outcome>>(m_outcome);
    if (outcome.wait_for(m_limit) != std::future_status::ready) return std::unexpected(JoinError::timed_out(m_limit));
    return outcome.get();
  }

 private:
  std::variant<std::future<Outcome>, JoinError> m_outcome;
  std::chrono::milliseconds m_limit{};
};

}  // namespace kestrune::runtime
