#include "log/stderr_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kestrune::log {
namespace {

std::mutex& stderr_lock() {
  static std::mutex lock;
  return lock;
}

void write_whole(std::string_view line) {
  std::lock_guard guard(stderr_lock());
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // standard error cannot be written: the line is dropped
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

std::string format_debug_line(std::chrono::system_clock::time_point when, std::string_view message) {
  using namespace std::chrono;
  const auto since_epoch = when.time_since_epoch();
  auto seconds = floor<std::chrono::seconds>(since_epoch);
  const auto millis = duration_cast<milliseconds>(since_epoch - seconds).count();
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  ::localtime_r(&whole, &local);

  char stamp[64];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));

  std::string line;
  line.reserve(length + message.size() + 10);
  line += '[';
  line.append(stamp, length);
  line += fraction;
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

void write_debug_line(std::string_view message) {
  write_whole(format_debug_line(std::chrono::system_clock::now(), message));
}

void write_stderr_line(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line += message;
  line += '\n';
  write_whole(line);
}

}  // namespace kestrune::log
