/*
 * Runs a test's program with posix_spawn, with standard input from /dev/null and output and error
 * sent to two files, then polls waitpid until a deadline. ChildProcess owns the pid: start creates
 * it, wait_for records the status once the child is reaped, and the destructor kills and reaps a
 * child whose status was never recorded. run_program chains start, wait_for and the two file
 * reads.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace kestrune::child_process {
namespace {

constexpr std::chrono::milliseconds poll_interval{5};

// The test's environment with every changed name dropped, then one NAME=value entry for each
// change that has a value, so a change without a value unsets the variable. An entry with no '='
// is matched by its whole text.
std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers point into the strings' buffers, so `texts` must outlive the result and must not
// change in the meantime; the final null ends the list as posix_spawn requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the spawn file actions so they are destroyed on every return path of start.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&m_actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
  posix_spawn_file_actions_t* get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
};

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A child ended by a signal is reported as 128 plus the signal number, the way shells report it:
// SIGKILL (9) gives 137.
int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return 128 + WTERMSIG(wait_status);
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::start(const std::filesystem::path& program,
                                                             const std::vector<std::string>& arguments,
                                                             const EnvironmentChanges& changes,
                                                             const std::filesystem::path& output_folder) {
  const std::filesystem::path output_file = output_folder / "stdout.txt";
  const std::filesystem::path error_file = output_folder / "stderr.txt";
  FileActions actions;
  // These opens run in the child before the program starts, so the two files are created with mode
  // 0600 and truncated on every run.
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Copied because pointers_to needs writable char pointers into the strings, and the copies must
  // stay alive until posix_spawn returns.
  std::vector<std::string> argument_texts = arguments;
  std::vector<std::string> environment = changed_environment(changes);
  const std::vector<char*> argv = pointers_to(argument_texts);
  const std::vector<char*> envp = pointers_to(environment);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, so that number is what strerror
  // gets.
  if (const int status = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
      status != 0) {
    return std::unexpected("Cannot start " + program.string() + ": " + std::strerror(status));
  }
  return ChildProcess(pid, output_file, error_file);
}

// The moved-from object is left with pid -1, so its destructor neither kills nor waits.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_status(other.m_status),
      m_output_file(std::move(other.m_output_file)),
      m_error_file(std::move(other.m_error_file)) {}

ChildProcess::~ChildProcess() {
  // Nothing to do for a moved-from object or for a child whose status is already recorded.
  if (m_pid <= 0 || m_status) return;
  ::kill(m_pid, SIGKILL);
  int ignored = 0;
  ::waitpid(m_pid, &ignored, 0);
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Even a zero limit makes one non-blocking check. A negative waitpid result, such as when there
  // is no such child to wait for, ends the loop with no status.
  while (!m_status && m_pid > 0) {
    int wait_status = 0;
    const pid_t ended = ::waitpid(m_pid, &wait_status, WNOHANG);
    if (ended == m_pid) {
      m_status = status_of(wait_status);
    } else if (ended < 0 || std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(poll_interval);
    }
  }
  return m_status;
}

// Read from the files after the run; a file that cannot be opened gives empty text.
std::string ChildProcess::standard_output() const { return file_text(m_output_file); }
std::string ChildProcess::standard_error() const { return file_text(m_error_file); }

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const EnvironmentChanges& changes, const std::filesystem::path& output_folder,
                       std::chrono::milliseconds limit) {
  auto child = ChildProcess::start(program, arguments, changes, output_folder);
  // A spawn failure leaves status empty, as a timeout does, and puts the message in error.
  if (!child) return {.status = std::nullopt, .output = {}, .error = child.error()};
  const std::optional<int> status = child->wait_for(limit);
  // After a timeout the child is still running here; it is killed and reaped when `child` goes out
  // of scope, after both files were read.
  return {.status = status, .output = child->standard_output(), .error = child->standard_error()};
}

}  // namespace kestrune::child_process
