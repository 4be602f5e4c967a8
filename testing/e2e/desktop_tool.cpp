/*
 * Runs a desktop tool from /usr/bin directly, with the given arguments, and returns its captured
 * standard output. All runs share one working folder named after this test process's id, made on
 * the first call and removed at exit.
 */
#include "desktop_tool.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "child_process/child_process.h"
#include "polling.h"

namespace kestrune::e2e {

namespace {

// The tools' output files, in a folder of this test process removed when it ends.
class OutputFolder {
 public:
  OutputFolder()
      : m_path(std::filesystem::temp_directory_path() / ("kestrune-e2e-tools-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_path);
  }
  ~OutputFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace

std::string desktop_tool(const std::vector<std::string>& arguments) {
  static const OutputFolder folder;
  // `arguments` must not be empty: its first entry names the program.
  const auto run = child_process::run_program("/usr/bin/" + arguments.front(), arguments, {}, folder.path(),
                                              hang_limit);
  return run.output;
}

}  // namespace kestrune::e2e
