#pragma once
// Replaces a file's whole content so that a reader, or a crash, sees either the old
// content or the new one, never a mix: the text goes to a temporary file in the same
// folder, is flushed to disk, and is then renamed over the target.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune::config {

// On failure, the system's error text; the old file is left as it was and the temporary
// file is removed.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace kestrune::config
