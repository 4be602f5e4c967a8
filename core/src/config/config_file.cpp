#include "config/config_file.h"

#include <mutex>

#include "config/config_location.h"
#include "config/config_reader.h"
#include "config/config_writer.h"
#include "config/file_read.h"
#include "config/file_replace.h"
#include "config/private_folders.h"
#include "text/utf8.h"

namespace kestrune::config {
namespace {

using broker::BrokerError;

// Larger than any configuration a person writes; keeps a wrong file from filling memory.
constexpr std::size_t max_config_bytes = 16 * 1024 * 1024;

// save_config and save_theme may write at the same time; one at a time keeps the order of
// the writes the order of the calls.
std::mutex& write_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

broker::Result<Config> load_config() {
  auto path = config_path();
  if (!path) return std::unexpected(path.error());
  return load_config_file(*path);
}

broker::Result<Config> load_config_file(const std::filesystem::path& path) {
  const std::string shown = path.string();
  std::error_code status_error;
  if (std::filesystem::status(path, status_error).type() == std::filesystem::file_type::not_found || status_error) {
    return std::unexpected(
        BrokerError::config("Config file not found: " + shown + ". Copy config.example.toml to " + shown));
  }
  auto contents = read_regular_file(path, max_config_bytes);
  if (!contents) return std::unexpected(BrokerError::config("Failed to read " + shown + ": " + contents.error()));
  if (!text::is_valid_utf8(*contents)) {
    return std::unexpected(BrokerError::config("Failed to read " + shown + ": the file is not valid UTF-8"));
  }
  auto config = parse_config(*contents);
  if (!config) return std::unexpected(BrokerError::config("Failed to parse " + shown + ": " + config.error()));
  return std::move(*config);
}

broker::Result<void> write_config(const Config& config, const std::filesystem::path& path) {
  auto target = path.empty() ? config_path() : broker::Result<std::filesystem::path>(path);
  if (!target) return std::unexpected(target.error());
  // Serialised first, so a Config that cannot be written leaves the disk untouched.
  auto contents = config_toml_text(config);
  if (!contents) return std::unexpected(BrokerError::config("Failed to serialize config: " + contents.error()));
  if (target->has_parent_path()) {
    if (auto folder_error = create_private_folders(target->parent_path())) {
      return std::unexpected(BrokerError::config("Failed to create config directory " + target->parent_path().string() +
                                                 ": " + folder_error.message()));
    }
  }
  std::lock_guard lock(write_mutex());
  if (auto written = replace_file(*target, *contents); !written) {
    return std::unexpected(BrokerError::config("Failed to write " + target->string() + ": " + written.error()));
  }
  return {};
}

}  // namespace kestrune::config
