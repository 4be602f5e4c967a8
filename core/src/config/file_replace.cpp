/*
 * Replaces a file by writing a temporary file beside it. TemporaryFile owns the descriptor and the
 * name, and the steps must run in order: create_beside, then write_all, then commit_as. If any
 * step fails, the destructor closes the file and unlinks it. A finished commit clears the name, so
 * the renamed file is kept.
 */
#include "config/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "config/system_error_text.h"

namespace kestrune::config {
namespace {

// A new file that is closed and removed on every path except a completed rename.
class TemporaryFile {
 public:
  static std::expected<TemporaryFile, std::string> create_beside(const std::filesystem::path& target) {
    // Stays in the target's folder so that the rename stays on one filesystem. A bare name such as
    // "config.toml" uses ".".
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // For example, "a/config.toml" gives "a/.config.toml.XXXXXX". mkostemp replaces the six X
    // characters in place, which is why the name must be a mutable buffer.
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_error_text(errno));
    return TemporaryFile(fd, std::move(name));
  }

  // The moved-from object gets fd -1 and an empty name, so its destructor neither closes nor
  // unlinks anything.
  TemporaryFile(TemporaryFile&& other) noexcept
      : m_fd(std::exchange(other.m_fd, -1)), m_name(std::exchange(other.m_name, {})) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_name.empty()) ::unlink(m_name.c_str());
  }

  std::expected<void, std::string> write_all(std::string_view contents) {
    while (!contents.empty()) {
      // A write may take only part of the buffer, so the loop goes on from what is left.
      const ssize_t written = ::write(m_fd, contents.data(), contents.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(system_error_text(errno));
      }
      contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // Flushes and closes the file, then renames it over `target`.
  std::expected<void, std::string> commit_as(const std::filesystem::path& target) {
    // The data is flushed to disk before the rename, so the name never points at content that is
    // only partly on disk.
    if (::fsync(m_fd) != 0) return std::unexpected(system_error_text(errno));
    // The descriptor is marked closed before the result is checked, so a failed close is never
    // repeated in the destructor.
    const int close_result = ::close(std::exchange(m_fd, -1));
    if (close_result != 0) return std::unexpected(system_error_text(errno));
    if (std::rename(m_name.c_str(), target.c_str()) != 0) return std::unexpected(system_error_text(errno));
    // With the name cleared, the destructor leaves the renamed file at the target.
    m_name.clear();
    return {};
  }

 private:
  TemporaryFile(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}

  int m_fd;
  std::string m_name;
};

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view contents) {
  auto temporary = TemporaryFile::create_beside(path);
  if (!temporary) return std::unexpected(temporary.error());
  if (auto written = temporary->write_all(contents); !written) return written;
  return temporary->commit_as(path);
}

}  // namespace kestrune::config
