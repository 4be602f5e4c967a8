#pragma once
// A program started by a test: its standard output and error go to files, its end is
// awaited with a time limit, and it is killed when the test lets go of it still running.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::child_process {

// Changes to the test's own environment: a value sets the variable, nothing unsets it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
 public:
  // Starts `program` with `arguments` (argv[0] is the program's path) and the changed
  // environment. Standard input is /dev/null; standard output and error are written to
  // files in `output_folder`.
  static std::expected<ChildProcess, std::string> start(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        const EnvironmentChanges& changes,
                                                        const std::filesystem::path& output_folder);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills and reaps a child that is still running.
  ~ChildProcess();

  pid_t pid() const { return m_pid; }

  // The exit status once the child has ended, waiting up to `limit`; 128 + the signal
  // number when a signal ended it; nothing while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);

  std::string standard_output() const;
  std::string standard_error() const;

 private:
  ChildProcess(pid_t pid, std::filesystem::path output_file, std::filesystem::path error_file)
      : m_pid(pid), m_output_file(std::move(output_file)), m_error_file(std::move(error_file)) {}

  pid_t m_pid;  // -1 once reaped or moved from
  std::optional<int> m_status;
  std::filesystem::path m_output_file;
  std::filesystem::path m_error_file;
};

// Starts the program, waits up to `limit` and gives the status (nothing on a timeout, the
// child then killed), standard output and standard error.
struct ProgramRun {
  std::optional<int> status;
  std::string output;
  std::string error;
};
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const EnvironmentChanges& changes, const std::filesystem::path& output_folder,
                       std::chrono::milliseconds limit);

}  // namespace kestrune::child_process
