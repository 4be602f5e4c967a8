#pragma once
// Standard error goes to /dev/null while a QuietStderr lives, so the figures hold no
// terminal output from the wire and order lines.
#include <fcntl.h>
#include <unistd.h>

namespace kestrune::bench {

class QuietStderr {
 public:
  QuietStderr() : m_saved(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int m_saved;
};

}  // namespace kestrune::bench
