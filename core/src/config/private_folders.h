#pragma once
// Folders for private data: the configuration folder holds the trader's settings and order
// history, which other local users must not read.
#include <filesystem>
#include <system_error>

namespace kestrune::config {

// Creates `folder` and every missing folder above it, each one it creates readable by its
// owner only (0700); folders that already exist keep their modes. A file in the way is
// "Not a directory".
std::error_code create_private_folders(const std::filesystem::path& folder);

}  // namespace kestrune::config
