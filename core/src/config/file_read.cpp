#include "config/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "config/system_error_text.h"

namespace kestrune::config {
namespace {

std::string too_large_text(std::size_t max_bytes) {
  return "the file is larger than " + std::to_string(max_bytes) + " bytes";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO without a writer returns at once; the type is then
  // checked on what was opened, so a link swapped in between cannot slip past.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(system_error_text(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(system_error_text(errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected("not a regular file");
  if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) return std::unexpected(too_large_text(max_bytes));

  // The file may grow while it is read: one byte past the limit is enough to know.
  std::string contents(std::min(static_cast<std::size_t>(status.st_size), max_bytes) + 1, '\0');
  std::size_t length = 0;
  while (true) {
    if (length == contents.size()) {
      if (length > max_bytes) return std::unexpected(too_large_text(max_bytes));
      contents.resize(std::min(contents.size() * 2, max_bytes + 1));
    }
    const ssize_t count = ::read(file.get(), contents.data() + length, contents.size() - length);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  contents.resize(length);
  return contents;
}

}  // namespace kestrune::config
