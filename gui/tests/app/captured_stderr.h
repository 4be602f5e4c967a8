#pragma once
// Standard error while a test captures it (into a file, as gtest's CaptureStderr does), read
// while it is still being written.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::app {

inline std::string captured_stderr_so_far() {
  std::ifstream captured("/proc/self/fd/2");
  return {std::istreambuf_iterator<char>(captured), std::istreambuf_iterator<char>()};
}

// Whether the whole line `line` was written so far.
inline bool captured_stderr_shows(const std::string& line) {
  return captured_stderr_so_far().find(line + "\n") != std::string::npos;
}

// The lines of `text` that start with `prefix`, each without the count at its end, if any:
// what a thread wrote when the counts depend on how far it had got at some moment.
inline std::vector<std::string> lines_without_counts(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream read(text);
  for (std::string line; std::getline(read, line);) {
    if (line.starts_with(prefix)) lines.push_back(line.substr(0, line.find_last_not_of("0123456789") + 1));
  }
  return lines;
}

}  // namespace kestrune::app
