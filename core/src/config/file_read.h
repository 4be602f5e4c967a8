#pragma once
// Reads a whole file that must be a regular file of bounded size. Anything else at the path
// (a FIFO, a device, a link to one) is refused without waiting on it or reading it.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace kestrune::config {

// On failure, the system's error text or why the file was refused.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace kestrune::config
