#include "config/private_folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace kestrune::config {

std::error_code create_private_folders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto parent_error = create_private_folders(parent)) return parent_error;
  }
  // Made with its mode rather than changed after, so it is never open to others, not even
  // for a moment.
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  const int mkdir_errno = errno;
  // Another thread or process may have made it meanwhile.
  if (mkdir_errno == EEXIST) {
    if (std::filesystem::is_directory(folder, error)) return {};
    return std::make_error_code(std::errc::not_a_directory);
  }
  return {mkdir_errno, std::generic_category()};
}

}  // namespace kestrune::config
