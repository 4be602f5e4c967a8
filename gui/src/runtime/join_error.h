#pragma once
// Why a job on the pool gave no result: it threw, it did not finish in time, or no thread
// could be started for it. The description is what users see after "Task join error: ".
#include <chrono>
#include <exception>
#include <string>

namespace kestrune::runtime {

class JoinError {
 public:
  // From the exception that escaped the job.
  [[nodiscard]] static JoinError from_exception(const std::exception_ptr& error);
  [[nodiscard]] static JoinError timed_out(std::chrono::milliseconds limit);
  [[nodiscard]] static JoinError not_started(const std::string& reason);

  const std::string& description() const { return m_description; }

  friend bool operator==(const JoinError&, const JoinError&) = default;

 private:
  explicit JoinError(std::string description) : m_description(std::move(description)) {}

  std::string m_description;
};

}  // namespace kestrune::runtime
